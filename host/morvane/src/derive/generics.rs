//! Generic parameters: the item's as written, and the engine's operations on them.

use morvane_engine::wire::{Reader, Spans, Writer};
use morvane_engine::Op;
use proc_macro2::{Ident, TokenStream, TokenTree};
use quote::ToTokens;

use crate::bridge::{self, Read};
use crate::Result;

/// The kind of a generic parameter.
#[derive(Clone, Copy, Debug, PartialEq, Eq, Hash)]
pub enum GenericKind {
    /// `'a`.
    Lifetime,
    /// `T`.
    Type,
    /// `const N: usize`.
    Const,
}

/// One generic parameter as written: attributes, name, bounds and default.
#[derive(Clone)]
pub struct GenericParam {
    pub(crate) kind: GenericKind,
    pub(crate) ident: Ident,
    pub(crate) tokens: TokenStream,
}

impl GenericParam {
    /// The parameter's kind.
    pub fn kind(&self) -> GenericKind {
        self.kind
    }
}

impl ToTokens for GenericParam {
    fn to_tokens(&self, tokens: &mut TokenStream) {
        tokens.extend(self.tokens.clone());
    }
}

/// The kind of a generic parameter, as an extension of the parameter.
pub trait GenericExt {
    /// Lifetime, type or const.
    fn kind(&self) -> GenericKind;
}

impl GenericExt for GenericParam {
    fn kind(&self) -> GenericKind {
        self.kind
    }
}

/// The name of a generic parameter.
pub trait GenericParamExt {
    /// A lifetime's name without the `'` (`a` for `'a`), or the type or const parameter's
    /// identifier.
    fn ident(&self) -> &Ident;
}

impl GenericParamExt for GenericParam {
    fn ident(&self) -> &Ident {
        &self.ident
    }
}

/// The generic parameters of an item, `<...>`, and its where clause, as written. It prints
/// as the parameters in their angle brackets (nothing without them); the where clause has its
/// own place after the fields or before the body.
#[derive(Clone, Default)]
pub struct Generics {
    pub(crate) params: Vec<GenericParam>,
    pub(crate) tokens: TokenStream,
    pub(crate) where_clause: Option<TokenStream>,
}

impl Generics {
    /// The parameters in declaration order.
    pub fn params(&self) -> &[GenericParam] {
        &self.params
    }
    /// Whether there is no parameter.
    pub fn is_empty(&self) -> bool {
        self.params.is_empty()
    }
    /// `where` and its predicates as written, if the item has a where clause.
    pub fn where_clause(&self) -> Option<&TokenStream> {
        self.where_clause.as_ref()
    }
    /// What an impl of another trait for the item needs, as the generator writes its own:
    /// the parameters for `impl<...>` (lifetimes first, without defaults), the arguments of
    /// the item's type (`<'a, T, N>`), and the where clause (nothing without a predicate).
    pub fn split_for_impl(&self) -> (TokenStream, TokenStream, TokenStream) {
        self.call(2, |_, _| {}, |r, spans| Ok((r.stream(spans)?, r.stream(spans)?, r.stream(spans)?)))
    }

    /// One operation of the engine on these generics, which are sent first (`<...>`, then the
    /// where clause).
    fn call<T>(
        &self,
        operation: u8,
        write: impl FnOnce(&mut Writer, &mut Spans),
        read: impl FnOnce(&mut Reader<'_>, &Spans) -> Read<T>,
    ) -> T {
        bridge::run(
            Op::DeriveGenerics,
            |w, spans| {
                w.u8(operation);
                let mut all = self.tokens.clone();
                if let Some(where_clause) = &self.where_clause {
                    all.extend(where_clause.clone());
                }
                w.stream(spans, all);
                write(w, spans);
            },
            read,
        )
    }

    /// An operation that answers with the changed generics, or the diagnostic of the parser.
    fn change(&mut self, operation: u8, write: impl FnOnce(&mut Writer, &mut Spans)) -> Result<()> {
        let changed = self.call(operation, write, |r, spans| {
            bridge::read_result(r, spans, |r| super::model::generics(r, spans))
        });
        *self = changed?;
        Ok(())
    }
}

impl ToTokens for Generics {
    fn to_tokens(&self, tokens: &mut TokenStream) {
        tokens.extend(self.tokens.clone());
    }
}

/// Changes to generics in place, as the generator makes the generics of its impl.
pub trait GenericsExt {
    /// Appends where-clause predicates, such as `T: Clone, U: Default`, in order: the first
    /// one makes the where clause (`where` at the call site) when there is none, and a `,` is
    /// put after the last predicate before when it has none. No predicates change nothing.
    /// Tokens that are not predicates are the parser's error.
    fn add_where_predicates(&mut self, predicates: TokenStream) -> Result<()>;
    /// Replaces every identifier of the generics (names, bounds, defaults, attributes, the
    /// where clause) whose text is `ident`'s by a copy of `with`, text and span. A lifetime's
    /// identifier is its name without the `'`.
    fn replace(&mut self, ident: &Ident, with: &Ident);
}

impl GenericsExt for Generics {
    fn add_where_predicates(&mut self, predicates: TokenStream) -> Result<()> {
        self.change(0, |w, spans| w.stream(spans, predicates))
    }

    fn replace(&mut self, ident: &Ident, with: &Ident) {
        let one = |ident: &Ident| TokenStream::from(TokenTree::Ident(ident.clone()));
        self.change(1, |w, spans| {
            w.stream(spans, one(ident));
            w.stream(spans, one(with));
        })
        .expect("replacing an identifier cannot fail");
    }
}
