//! Generic parameters: the item's as written, and the engine's operations on them.

use morvane_engine::wire::{Spans, Writer};
use morvane_engine::Op;
use proc_macro2::{Ident, TokenStream, TokenTree};
use quote::ToTokens;

use crate::bridge;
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
        let answer = self.call(2, |_, _| {});
        bridge::stop((|| {
            let mut r = answer.reader();
            let parts = (r.stream(&answer.spans)?, r.stream(&answer.spans)?, r.stream(&answer.spans)?);
            r.finish()?;
            Ok(parts)
        })())
    }

    fn call(&self, operation: u8, write: impl FnOnce(&mut Writer, &mut Spans)) -> Answer {
        let mut spans = Spans::new();
        let mut w = Writer::new();
        w.u8(operation);
        let mut all = self.tokens.clone();
        if let Some(where_clause) = &self.where_clause {
            all.extend(where_clause.clone());
        }
        w.stream(&mut spans, all);
        write(&mut w, &mut spans);
        let bytes = bridge::stop(morvane_engine::call(Op::DeriveGenerics, &w.into_bytes()));
        Answer { bytes, spans }
    }

    /// Reads the generics (or the diagnostic) the engine answered with.
    fn replace_with(&mut self, answer: Answer) -> Result<()> {
        bridge::stop((|| {
            let mut r = answer.reader();
            let result = match r.u8()? {
                0 => Err(bridge::read_diagnostic(&mut r, &answer.spans)?),
                1 => {
                    *self = super::model::generics(&mut r, &answer.spans)?;
                    Ok(())
                }
                _ => return Err(morvane_engine::Error::Malformed("result tag".into())),
            };
            r.finish()?;
            Ok(result)
        })())
    }
}

struct Answer {
    bytes: Vec<u8>,
    spans: Spans,
}

impl Answer {
    fn reader(&self) -> morvane_engine::wire::Reader<'_> {
        morvane_engine::wire::Reader::new(&self.bytes)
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
        let answer = self.call(0, |w, spans| w.stream(spans, predicates));
        self.replace_with(answer)
    }

    fn replace(&mut self, ident: &Ident, with: &Ident) {
        let one = |ident: &Ident| TokenStream::from(TokenTree::Ident(ident.clone()));
        let answer = self.call(1, |w, spans| {
            w.stream(spans, one(ident));
            w.stream(spans, one(with));
        });
        self.replace_with(answer).expect("replacing an identifier cannot fail");
    }
}
