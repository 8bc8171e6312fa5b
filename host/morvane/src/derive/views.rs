//! The views a mapper is handed: copyable references into the one parsed item, each with what
//! it belongs to. They live only while the derive's generator runs, so no view outlives the
//! callback that received it.

use std::ops::Deref;

use proc_macro2::{Ident, Span, TokenStream};
use quote::ToTokens;

use super::engine::{node_tokens, Cx, Node, Question};
use super::model::{
    Attribute, Data, FieldList, FieldNode, FieldsKind, ItemEnum, ItemInput, ItemStruct, ItemUnion, Variant,
};

/// The whole derive input: a struct, an enum or a union, each as its [`Derived`]. It
/// dereferences to the [`ItemInput`], so `input.ident()` and `input.generics()` read the item.
#[derive(Clone, Copy)]
pub enum Input<'a> {
    /// A struct.
    Struct(Derived<'a, ItemStruct>),
    /// An enum.
    Enum(Derived<'a, ItemEnum>),
    /// A union.
    Union(Derived<'a, ItemUnion>),
}

impl<'a> Input<'a> {
    pub(crate) fn new(cx: &'a Cx) -> Self {
        match &cx.item.data {
            Data::Struct(node) => Input::Struct(Derived { cx, node, number: 0 }),
            Data::Enum(node) => Input::Enum(Derived { cx, node, number: 0 }),
            Data::Union(node) => Input::Union(Derived { cx, node, number: 0 }),
        }
    }

    pub(crate) fn cx(&self) -> &'a Cx {
        match self {
            Input::Struct(d) => d.cx,
            Input::Enum(d) => d.cx,
            Input::Union(d) => d.cx,
        }
    }
}

impl<'a> Deref for Input<'a> {
    type Target = ItemInput;
    fn deref(&self) -> &ItemInput {
        &self.cx().item
    }
}

impl ToTokens for Input<'_> {
    fn to_tokens(&self, tokens: &mut TokenStream) {
        tokens.extend(node_tokens(self.cx(), Question::AsWritten, Node::Input, None));
    }
}

/// A node of the input (a struct, enum or union item, or a variant) with what it belongs to.
/// It dereferences to the node, so `data.ident()` and `variant.attrs()` read it directly, and
/// prints as written.
pub struct Derived<'a, T> {
    pub(crate) cx: &'a Cx,
    pub(crate) node: &'a T,
    // A variant's number plus one; 0 for an item.
    pub(crate) number: u32,
}

impl<T> Clone for Derived<'_, T> {
    fn clone(&self) -> Self {
        *self
    }
}
impl<T> Copy for Derived<'_, T> {}

impl<T> Deref for Derived<'_, T> {
    type Target = T;
    fn deref(&self) -> &T {
        self.node
    }
}

impl<'a, T> Derived<'a, T> {
    /// The node itself, for as long as the input.
    pub fn node(&self) -> &'a T {
        self.node
    }
    /// The whole input.
    pub fn input(&self) -> Input<'a> {
        Input::new(self.cx)
    }
}

impl<'a> Derived<'a, ItemStruct> {
    /// The struct's fields.
    pub fn fields(&self) -> Fields<'a> {
        Fields { parent: FieldParent::Struct(*self), list: &self.node.fields }
    }
}

impl<'a> Derived<'a, ItemUnion> {
    /// The union's fields.
    pub fn fields(&self) -> Fields<'a> {
        Fields { parent: FieldParent::Union(*self), list: &self.node.fields }
    }
}

impl<'a> Derived<'a, ItemEnum> {
    /// The variants in declaration order, each with this enum as its parent.
    pub fn variants(&self) -> impl ExactSizeIterator<Item = Derived<'a, Variant>> + 'a {
        let cx = self.cx;
        self.node.variants.iter().enumerate().map(move |(index, node)| Derived {
            cx,
            node,
            number: index as u32 + 1,
        })
    }
}

impl<'a> Derived<'a, Variant> {
    /// The variant's fields.
    pub fn fields(&self) -> Fields<'a> {
        Fields { parent: FieldParent::Variant(*self), list: &self.node.fields }
    }
    /// The enum.
    pub fn parent(&self) -> Derived<'a, ItemEnum> {
        match &self.cx.item.data {
            Data::Enum(node) => Derived { cx: self.cx, node, number: 0 },
            _ => unreachable!("a variant belongs to an enum"),
        }
    }
    /// The variant's position among the enum's variants, from 0.
    pub fn index(&self) -> usize {
        self.number as usize - 1
    }
}

macro_rules! derived_to_tokens {
    ($($node:ty => $which:expr),*) => {$(
        impl ToTokens for Derived<'_, $node> {
            fn to_tokens(&self, tokens: &mut TokenStream) {
                let which: fn(u32) -> Node = $which;
                tokens.extend(node_tokens(self.cx, Question::AsWritten, which(self.number), None));
            }
        }
    )*};
}
derived_to_tokens!(
    ItemStruct => |_| Node::Struct,
    ItemEnum => |_| Node::Enum,
    ItemUnion => |_| Node::Input,
    Variant => Node::Variant
);

/// What a set of fields belongs to.
#[derive(Clone, Copy)]
pub enum FieldParent<'a> {
    /// A variant of an enum.
    Variant(Derived<'a, Variant>),
    /// A struct.
    Struct(Derived<'a, ItemStruct>),
    /// A union.
    Union(Derived<'a, ItemUnion>),
}

impl<'a> FieldParent<'a> {
    pub(crate) fn cx(&self) -> &'a Cx {
        match self {
            FieldParent::Variant(d) => d.cx,
            FieldParent::Struct(d) => d.cx,
            FieldParent::Union(d) => d.cx,
        }
    }
    fn number(&self) -> u32 {
        match self {
            FieldParent::Variant(d) => d.number,
            _ => 0,
        }
    }
    /// The name of the variant, or of the struct or union.
    pub fn ident(&self) -> &'a Ident {
        match self {
            FieldParent::Variant(d) => &d.node.ident,
            FieldParent::Struct(d) => d.node.ident(),
            FieldParent::Union(d) => d.node.ident(),
        }
    }
}

impl ToTokens for FieldParent<'_> {
    fn to_tokens(&self, tokens: &mut TokenStream) {
        match self {
            FieldParent::Variant(d) => d.to_tokens(tokens),
            FieldParent::Struct(d) => d.to_tokens(tokens),
            FieldParent::Union(d) => d.to_tokens(tokens),
        }
    }
}

/// The fields of one struct, union or variant. It prints as the field list was written (a
/// brace or parenthesis group; `()` at the parent for unit fields).
#[derive(Clone, Copy)]
pub struct Fields<'a> {
    parent: FieldParent<'a>,
    list: &'a FieldList,
}

impl<'a> Fields<'a> {
    /// The struct, union or variant that owns the fields.
    pub fn parent(&self) -> FieldParent<'a> {
        self.parent
    }
    /// The form of the list.
    pub fn kind(&self) -> FieldsKind {
        self.list.kind
    }
    /// True exactly for fields in braces, `{}` included.
    pub fn are_named(&self) -> bool {
        self.list.kind == FieldsKind::Named
    }
    /// How many fields there are.
    pub fn len(&self) -> usize {
        self.list.fields.len()
    }
    /// Whether there is no field (unit fields, `{}` or `()`).
    pub fn is_empty(&self) -> bool {
        self.list.fields.is_empty()
    }
    /// The fields in declaration order, `index` 0, 1, 2 ...
    pub fn iter(&self) -> impl ExactSizeIterator<Item = Field<'a>> + 'a {
        let parent = self.parent;
        self.list.fields.iter().enumerate().map(move |(index, node)| Field { parent, node, index })
    }
    /// The field at `index`, if there is one.
    pub fn get(&self, index: usize) -> Option<Field<'a>> {
        self.list.fields.get(index).map(|node| Field { parent: self.parent, node, index })
    }
    /// `tokens` in a group of the list's delimiter, spanned at the list as written: braces for
    /// named fields, parentheses for unnamed ones; nothing for unit fields (`tokens` is
    /// dropped). Builds a value of the struct or variant: `Self #fields.surround(...)`.
    pub fn surround(&self, tokens: TokenStream) -> TokenStream {
        node_tokens(self.parent.cx(), Question::Surround, self.node(), Some(tokens))
    }
    /// The pattern that binds every field to its [`match_ident`](Field::match_ident):
    /// `{ x: __x, y: __y }`, `(__0, __1)`, nothing for unit fields.
    pub fn match_tokens(&self) -> TokenStream {
        node_tokens(self.parent.cx(), Question::MatchTokens, self.node(), None)
    }

    pub(crate) fn cx(&self) -> &'a Cx {
        self.parent.cx()
    }
    pub(crate) fn node(&self) -> Node {
        Node::Fields(self.parent.number())
    }
}

impl<'a> IntoIterator for Fields<'a> {
    type Item = Field<'a>;
    type IntoIter = Box<dyn ExactSizeIterator<Item = Field<'a>> + 'a>;
    fn into_iter(self) -> Self::IntoIter {
        Box::new(self.iter())
    }
}

impl ToTokens for Fields<'_> {
    fn to_tokens(&self, tokens: &mut TokenStream) {
        tokens.extend(node_tokens(self.parent.cx(), Question::AsWritten, self.node(), None));
    }
}

/// One field with its position in its list. It prints as written (attributes, visibility,
/// name, type).
#[derive(Clone, Copy)]
pub struct Field<'a> {
    parent: FieldParent<'a>,
    node: &'a FieldNode,
    index: usize,
}

impl<'a> Field<'a> {
    /// The field's attributes, in source order.
    pub fn attrs(&self) -> &'a [Attribute] {
        &self.node.attrs
    }
    /// The field's visibility as written (no tokens when there is none).
    pub fn vis(&self) -> &'a TokenStream {
        self.node.vis.get()
    }
    /// The field's name; none in a tuple struct or variant.
    pub fn ident(&self) -> Option<&'a Ident> {
        self.node.ident.as_ref()
    }
    /// The field's type as written.
    pub fn ty(&self) -> &'a TokenStream {
        self.node.ty.get()
    }
    /// The field's position in its list, from 0.
    pub fn index(&self) -> usize {
        self.index
    }
    /// The span of the field's first token (its first attribute, visibility, name or type).
    pub fn span(&self) -> Span {
        self.node.match_ident.span()
    }
    /// The identifier that binds the field in a pattern: `__` and its name (`__x`), or `__`
    /// and its index for an unnamed field (`__0`), at the field's span. A raw name binds
    /// without its `r#`.
    ///
    /// It resolves at the derive's call site, as the bindings of [`Fields::match_tokens`] and
    /// of the default enum mapping do, so that it names them also when the field's tokens come
    /// from the caller of a `macro_rules!` macro.
    pub fn match_ident(&self) -> Ident {
        let mut ident = self.node.match_ident.clone();
        ident.set_span(Span::call_site().located_at(ident.span()));
        ident
    }
    /// The struct, union or variant the field belongs to.
    pub fn parent(&self) -> FieldParent<'a> {
        self.parent
    }
}

impl Field<'_> {
    pub(crate) fn node(&self) -> Node {
        Node::Field(self.parent.number(), self.index as u32)
    }
}

impl ToTokens for Field<'_> {
    fn to_tokens(&self, tokens: &mut TokenStream) {
        tokens.extend(node_tokens(self.parent.cx(), Question::AsWritten, self.node(), None));
    }
}
