//! The derive input as the engine parsed it: the item's parts as the user wrote them, read from
//! the engine's answer to `build_for` (the views of `views.rs` refer into it).

use morvane_engine::wire::{Reader, Spans};
use std::cell::{OnceCell, RefCell};

use proc_macro2::{Ident, TokenStream, TokenTree};
use quote::ToTokens;

use super::generics::{GenericKind, GenericParam, Generics};

use crate::bridge::Read;

/// An attribute of the item, a variant or a field, as written: `#[...]`, a doc comment
/// included (as `#[doc = "..."]`).
///
/// It prints as written, so [`FromMeta::from_attrs`](crate::FromMeta::from_attrs) and
/// [`one_from_attrs`](crate::FromMeta::one_from_attrs) take a node's `attrs()` as they are.
#[derive(Clone)]
pub struct Attribute {
    tokens: TokenStream,
}

impl Attribute {
    /// The attribute's tokens, `#` and the bracket group.
    pub fn tokens(&self) -> &TokenStream {
        &self.tokens
    }
}

impl ToTokens for Attribute {
    fn to_tokens(&self, tokens: &mut TokenStream) {
        tokens.extend(self.tokens.clone());
    }
}

impl std::fmt::Debug for Attribute {
    fn fmt(&self, f: &mut std::fmt::Formatter<'_>) -> std::fmt::Result {
        write!(f, "Attribute({})", self.tokens)
    }
}

/// The form of a field list.
#[derive(Clone, Copy, Debug, PartialEq, Eq)]
pub enum FieldsKind {
    /// Fields with names, in braces: `{ x: u8 }`, `{}` included.
    Named,
    /// Fields without names, in parentheses: `(u8, u16)`, `()` included.
    Unnamed,
    /// No list: `struct S;`, a variant `A`.
    Unit,
}

pub(crate) struct FieldList {
    pub(crate) kind: FieldsKind,
    pub(crate) fields: Vec<FieldNode>,
}

pub(crate) struct FieldNode {
    pub(crate) attrs: Vec<Attribute>,
    pub(crate) vis: LazyTokens,
    pub(crate) ident: Option<Ident>,
    pub(crate) ty: LazyTokens,
    pub(crate) match_ident: Ident,
}

/// Tokens read as trees, made a stream when first asked for: inside the compiler each stream
/// made is a call into it, and most derives never look at most fields' types and visibility.
pub(crate) struct LazyTokens {
    trees: RefCell<Vec<TokenTree>>,
    stream: OnceCell<TokenStream>,
}

impl LazyTokens {
    fn new(trees: Vec<TokenTree>) -> Self {
        LazyTokens { trees: RefCell::new(trees), stream: OnceCell::new() }
    }

    pub(crate) fn get(&self) -> &TokenStream {
        self.stream.get_or_init(|| self.trees.take().into_iter().collect())
    }
}

/// A struct item: what [`Derived`](super::Derived) of a struct dereferences to.
pub struct ItemStruct {
    pub(crate) header: Header,
    pub(crate) fields: FieldList,
}

/// An enum item: what [`Derived`](super::Derived) of an enum dereferences to.
pub struct ItemEnum {
    pub(crate) header: Header,
    pub(crate) variants: Vec<Variant>,
}

/// A union item: what [`Derived`](super::Derived) of a union dereferences to.
pub struct ItemUnion {
    pub(crate) header: Header,
    pub(crate) fields: FieldList,
}

/// One variant of an enum: what [`Derived`](super::Derived) of a variant dereferences to.
pub struct Variant {
    pub(crate) attrs: Vec<Attribute>,
    pub(crate) ident: Ident,
    pub(crate) discriminant: Option<TokenStream>,
    pub(crate) fields: FieldList,
}

impl Variant {
    /// The variant's attributes, in source order.
    pub fn attrs(&self) -> &[Attribute] {
        &self.attrs
    }
    /// The variant's name.
    pub fn ident(&self) -> &Ident {
        &self.ident
    }
    /// The expression after `=`, if the variant has one.
    pub fn discriminant(&self) -> Option<&TokenStream> {
        self.discriminant.as_ref()
    }
}

pub(crate) struct Header {
    attrs: Vec<Attribute>,
    vis: TokenStream,
    ident: Ident,
    generics: Generics,
}

macro_rules! header_accessors {
    ($($item:ty),*) => {$(
        impl $item {
            /// The item's outer attributes, in source order.
            pub fn attrs(&self) -> &[Attribute] {
                &self.header.attrs
            }
            /// The item's visibility as written (no tokens when there is none).
            pub fn vis(&self) -> &TokenStream {
                &self.header.vis
            }
            /// The item's name.
            pub fn ident(&self) -> &Ident {
                &self.header.ident
            }
            /// The item's generic parameters and where clause.
            pub fn generics(&self) -> &Generics {
                &self.header.generics
            }
        }
    )*};
}
header_accessors!(ItemStruct, ItemEnum, ItemUnion);

impl ItemInput {
    pub(crate) fn header(&self) -> &Header {
        match &self.data {
            Data::Struct(item) => &item.header,
            Data::Enum(item) => &item.header,
            Data::Union(item) => &item.header,
        }
    }
    /// The item's outer attributes, in source order.
    pub fn attrs(&self) -> &[Attribute] {
        &self.header().attrs
    }
    /// The item's visibility as written (no tokens when there is none).
    pub fn vis(&self) -> &TokenStream {
        &self.header().vis
    }
    /// The item's name.
    pub fn ident(&self) -> &Ident {
        &self.header().ident
    }
    /// The item's generic parameters and where clause.
    pub fn generics(&self) -> &Generics {
        &self.header().generics
    }
}

/// The whole derive input, a struct, an enum or a union: what an [`Input`](super::Input)
/// dereferences to.
pub struct ItemInput {
    pub(crate) data: Data,
}

pub(crate) enum Data {
    Struct(ItemStruct),
    Enum(ItemEnum),
    Union(ItemUnion),
}

/// An identifier: span, u8 raw, text.
pub(crate) fn ident(r: &mut Reader<'_>, spans: &Spans) -> Read<Ident> {
    let span = r.span(spans)?;
    let raw = r.u8()? != 0;
    morvane_engine::wire::ident(r.text()?, raw, span)
}

/// u8 and a stream, or 0 for no tokens, as trees.
fn optional_trees(r: &mut Reader<'_>, spans: &Spans) -> Read<Vec<TokenTree>> {
    Ok(if r.u8()? != 0 { r.trees(spans)? } else { Vec::new() })
}

/// u8 and a stream, or 0 for no tokens.
fn optional_tokens(r: &mut Reader<'_>, spans: &Spans) -> Read<TokenStream> {
    Ok(if r.u8()? != 0 { r.stream(spans)? } else { TokenStream::new() })
}

fn attrs(r: &mut Reader<'_>, spans: &Spans) -> Read<Vec<Attribute>> {
    // A plain loop: most nodes have no attributes, and in a user's unoptimised build a
    // collect through `Result` costs more than reading the count.
    let count = r.u32()?;
    let mut attrs = Vec::new();
    for _ in 0..count {
        attrs.push(Attribute { tokens: r.stream(spans)? });
    }
    Ok(attrs)
}

pub(crate) fn generics(r: &mut Reader<'_>, spans: &Spans) -> Read<Generics> {
    let count = r.u32()?;
    let mut params = Vec::new();
    for _ in 0..count {
        let kind = match r.u8()? {
            0 => GenericKind::Lifetime,
            1 => GenericKind::Type,
            2 => GenericKind::Const,
            _ => return Err(morvane_engine::Error::Malformed("generic kind".into())),
        };
        params.push(GenericParam { kind, ident: ident(r, spans)?, tokens: r.stream(spans)? });
    }
    let tokens = r.stream(spans)?;
    let where_clause = if r.u8()? != 0 { Some(r.stream(spans)?) } else { None };
    Ok(Generics { params, tokens, where_clause })
}

fn fields(r: &mut Reader<'_>, spans: &Spans) -> Read<FieldList> {
    let kind = match r.u8()? {
        0 => FieldsKind::Named,
        1 => FieldsKind::Unnamed,
        2 => FieldsKind::Unit,
        _ => return Err(morvane_engine::Error::Malformed("fields kind".into())),
    };
    let count = r.u32()?;
    let mut fields = Vec::new();
    for _ in 0..count {
        let field_attrs = attrs(r, spans)?;
        let vis = LazyTokens::new(optional_trees(r, spans)?);
        let name = if r.u8()? != 0 { Some(ident(r, spans)?) } else { None };
        let ty = LazyTokens::new(r.trees(spans)?);
        let match_ident = ident(r, spans)?;
        fields.push(FieldNode { attrs: field_attrs, vis, ident: name, ty, match_ident });
    }
    Ok(FieldList { kind, fields })
}

/// The item's name. An item too deep for the engine's parser comes as an empty struct with no
/// name: its generator's only output is the error "nesting is too deep", so no closure ever
/// sees it, and a placeholder stands in for the name.
fn item_ident(r: &mut Reader<'_>, spans: &Spans) -> Read<Ident> {
    let span = r.span(spans)?;
    let raw = r.u8()? != 0;
    match r.text()? {
        "" => Ok(Ident::new("__unparsed", span)),
        text => morvane_engine::wire::ident(text, raw, span),
    }
}

/// The model that the engine writes after a generator's handle (derive.cpp, `write_model`).
pub(crate) fn item(r: &mut Reader<'_>, spans: &Spans) -> Read<ItemInput> {
    let kind = r.u8()?;
    let header = Header {
        attrs: attrs(r, spans)?,
        vis: optional_tokens(r, spans)?,
        ident: item_ident(r, spans)?,
        generics: generics(r, spans)?,
    };
    let data = match kind {
        0 => Data::Struct(ItemStruct { header, fields: fields(r, spans)? }),
        1 => {
            let count = r.u32()?;
            let mut variants = Vec::new();
            for _ in 0..count {
                let variant_attrs = attrs(r, spans)?;
                let name = ident(r, spans)?;
                let discriminant = if r.u8()? != 0 { Some(r.stream(spans)?) } else { None };
                variants.push(Variant {
                    attrs: variant_attrs,
                    ident: name,
                    discriminant,
                    fields: fields(r, spans)?,
                });
            }
            Data::Enum(ItemEnum { header, variants })
        }
        2 => Data::Union(ItemUnion { header, fields: fields(r, spans)? }),
        _ => return Err(morvane_engine::Error::Malformed("item kind".into())),
    };
    Ok(ItemInput { data })
}
