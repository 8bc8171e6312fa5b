//! Diagnostics: failures as values, and their emission as compile-error tokens.
//!
//! A [`Diagnostic`] is built and carried in Rust; turning it into tokens is the engine's, so
//! the output is the same as the derive's own errors: one `::core::compile_error!` per message
//! that has a span, children without a span folded into the message before them as lines that
//! carry their level.

use std::fmt;
use std::str::FromStr;

use morvane_engine::wire::code::level;
use proc_macro2::{Span, TokenStream};

use crate::bridge;

/// The severity of a [`Diagnostic`]. Every level is emitted as a compile error; a level other
/// than `Error` shows in the message's text.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub enum Level {
    /// An error: emitted with its message as it is.
    Error,
    /// A warning: emitted as an error whose text is `[warning] ...`.
    Warning,
    /// A note: `[note] ...`, or `= note: ...` as a child without a span.
    Note,
    /// A help message: `[help] ...`, or `= help: ...` as a child without a span.
    Help,
}

impl Level {
    /// The level's word: "error", "warning", "note" or "help".
    pub fn as_str(self) -> &'static str {
        match self {
            Level::Error => "error",
            Level::Warning => "warning",
            Level::Note => "note",
            Level::Help => "help",
        }
    }

    /// The level's code on the wire.
    pub(crate) fn code(self) -> u8 {
        match self {
            Level::Error => level::ERROR,
            Level::Warning => level::WARNING,
            Level::Note => level::NOTE,
            Level::Help => level::HELP,
        }
    }

    pub(crate) fn from_code(code: u8) -> Option<Level> {
        match code {
            level::ERROR => Some(Level::Error),
            level::WARNING => Some(Level::Warning),
            level::NOTE => Some(Level::Note),
            level::HELP => Some(Level::Help),
            _ => None,
        }
    }
}

impl fmt::Display for Level {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.pad(self.as_str())
    }
}

/// Recognises the first level word that the text contains (anywhere, case-sensitively, tried
/// in the order error, warning, note, help), so a word wrapped in escape sequences still reads.
impl FromStr for Level {
    type Err = ParseLevelError;

    fn from_str(text: &str) -> std::result::Result<Level, ParseLevelError> {
        [Level::Error, Level::Warning, Level::Note, Level::Help]
            .into_iter()
            .find(|level| text.contains(level.as_str()))
            .ok_or(ParseLevelError)
    }
}

/// The error of [`Level::from_str`](FromStr::from_str): the text holds no level word.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub struct ParseLevelError;

impl fmt::Display for ParseLevelError {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str("no level word (error, warning, note or help) in the text")
    }
}

impl std::error::Error for ParseLevelError {}

/// Values that yield the spans a diagnostic points at.
pub trait MultiSpan {
    /// The spans, in order; a diagnostic is emitted at the first.
    fn into_spans(self) -> Vec<Span>;
}

impl MultiSpan for Span {
    fn into_spans(self) -> Vec<Span> {
        vec![self]
    }
}

/// A message for the user of a macro: a level, a text, the spans it points at and child
/// messages. Built by value: every builder takes the diagnostic and returns it.
///
/// A macro returns it as compile errors: [`emit_as_item_tokens`](Diagnostic::emit_as_item_tokens)
/// (or `TokenStream::from(diagnostic)`) in place of the item it would have written, or next to
/// the item it was given. Every level reaches the user as a compile error; a level other
/// than `Error` shows in the text.
///
/// # Several faults at once
///
/// Each child with a span is a compile error of its own, at its span; a child without one is
/// a line of the message before it. So one diagnostic can report every fault a macro found,
/// each where it is, with hints under them (a loop that has its faults as diagnostics already
/// can collect them with [`combine`](Diagnostic::combine)):
///
/// ```
/// use morvane::ext::SpanDiagnosticExt;
/// use morvane::{Diagnostic, Level, MetaItem, Spanned};
/// use quote::quote;
///
/// // A macro that checks every parameter, and reports all the bad ones, not just the first.
/// let item = MetaItem::from_tokens(quote!(attr(a = 1, b = -2, c = -3))).unwrap();
/// let mut faults: Option<Diagnostic> = None;
/// for param in item.list().unwrap() {
///     if param.tokens().is_some_and(|value| value.to_string().starts_with('-')) {
///         let message = format!("`{}` must not be negative", param.name().unwrap());
///         faults = Some(match faults {
///             None => param.span().error(message),
///             Some(faults) => faults.span_error(param.span(), message),
///         });
///     }
/// }
/// let faults = faults.unwrap().child(Level::Help, "use a positive number");
/// assert_eq!(faults.to_string(), "`b` must not be negative\n= error: `c` must not be negative\n= help: use a positive number");
/// // Two compile errors, at `b` and at `c`; the help is the second one's last line.
/// let tokens = faults.emit_as_item_tokens();
/// assert_eq!(tokens.into_iter().filter(|t| t.to_string() == "compile_error").count(), 2);
/// ```
#[derive(Clone, Debug)]
pub struct Diagnostic {
    level: Level,
    message: String,
    spans: Vec<Span>,
    children: Vec<Diagnostic>,
}

/// A value, or the [`Diagnostic`] that explains why there is none.
pub type Result<T> = std::result::Result<T, Diagnostic>;

impl Diagnostic {
    /// A diagnostic without a span (emitted at the call site) and without children.
    pub fn new<T: Into<String>>(level: Level, message: T) -> Diagnostic {
        Diagnostic { level, message: message.into(), spans: Vec::new(), children: Vec::new() }
    }

    /// A diagnostic at `spans` (emitted at the first), without children.
    pub fn spanned<S: MultiSpan, T: Into<String>>(spans: S, level: Level, message: T) -> Diagnostic {
        Diagnostic { level, message: message.into(), spans: spans.into_spans(), children: Vec::new() }
    }

    /// Adds a child without a span: emitted as a line `= level: message` of the message
    /// before it.
    pub fn child<T: Into<String>>(mut self, level: Level, message: T) -> Diagnostic {
        self.children.push(Diagnostic::new(level, message));
        self
    }

    /// Adds a child at `spans`: emitted as a compile error of its own, at the first span.
    pub fn spanned_child<S: MultiSpan, T: Into<String>>(
        mut self,
        spans: S,
        level: Level,
        message: T,
    ) -> Diagnostic {
        self.children.push(Diagnostic::spanned(spans, level, message));
        self
    }

    /// Adds a note at `spans` (a `spanned_child` of level `Note`).
    pub fn span_note<S: MultiSpan, T: Into<String>>(self, spans: S, message: T) -> Diagnostic {
        self.spanned_child(spans, Level::Note, message)
    }

    /// Adds an error at `spans` (a `spanned_child` of level `Error`): a further fault.
    pub fn span_error<S: MultiSpan, T: Into<String>>(self, spans: S, message: T) -> Diagnostic {
        self.spanned_child(spans, Level::Error, message)
    }

    /// Appends every message of `other` after this one's, as a syntax tree crate's
    /// `Error::combine` does: `other` becomes a child at its own span (the call site when it
    /// has none, so that it stays a message of its own), followed by its children.
    ///
    /// ```
    /// use morvane::ext::SpanDiagnosticExt;
    /// use morvane::{Diagnostic, Level};
    /// use proc_macro2::Span;
    ///
    /// let mut errors = Span::call_site().error("first");
    /// errors.combine(Span::call_site().error("second").child(Level::Help, "a hint"));
    /// assert_eq!(errors.to_string(), "first\n= error: second\n= help: a hint");
    /// ```
    pub fn combine(&mut self, other: Diagnostic) {
        let Diagnostic { level, message, mut spans, children } = other;
        if spans.is_empty() {
            spans.push(Span::call_site());
        }
        self.children.push(Diagnostic { level, message, spans, children: Vec::new() });
        self.children.extend(children);
    }

    /// The level of this message (not of its children).
    pub fn level(&self) -> Level {
        self.level
    }

    /// The message's text, as given.
    pub fn message(&self) -> &str {
        &self.message
    }

    /// The spans it points at; none for a diagnostic made by [`new`](Diagnostic::new).
    pub fn spans(&self) -> &[Span] {
        &self.spans
    }

    /// The children, in the order they were added.
    pub fn children(&self) -> &[Diagnostic] {
        &self.children
    }

    /// The compile errors in item position: one `::core::compile_error!{...}` per message.
    pub fn emit_as_item_tokens(self) -> TokenStream {
        self.emit_as_tokens(true, TokenStream::new())
    }

    /// In item position (`item`) as [`emit_as_item_tokens`](Self::emit_as_item_tokens); in
    /// expression position one block holding each invocation followed by `;`. `default` is
    /// never used: every level is emitted as an error.
    pub fn emit_as_tokens(self, item: bool, default: TokenStream) -> TokenStream {
        drop(default);
        self.stable_emit_as_tokens(item)
    }

    /// As [`emit_as_tokens`](Self::emit_as_tokens), which has nothing else to fall back on:
    /// the compiler's own diagnostics are never used.
    pub fn stable_emit_as_tokens(self, item: bool) -> TokenStream {
        bridge::emit(&self, item)
    }

    /// Reads compile-error invocations back into a diagnostic: the errors another library
    /// reports as tokens, such as a syntax tree crate's `Error::to_compile_error()`, or this
    /// crate's own emission. `tokens` is one or more `::core::compile_error!{"..."}` (or
    /// `compile_error!`, `::std::compile_error!`, with any delimiter and an optional `;`), or
    /// one brace block of them; `None` for anything else, and for no tokens.
    ///
    /// Each invocation is a message at the span of its first token. Its lines are read as
    /// [`emit_as_tokens`](Diagnostic::emit_as_tokens) writes them: the first message is the
    /// diagnostic, each further one a child at its own span, a `[note] ...` line a message
    /// of that level and a `= help: ...` line a child without a span; a plain line is an
    /// error. So a diagnostic emitted and read back keeps its levels, its children (one
    /// level deep) and the span of each message.
    ///
    /// ```
    /// use morvane::{Diagnostic, Level};
    /// use proc_macro2::Span;
    /// use quote::quote;
    ///
    /// // Two errors, as another library would emit them.
    /// let tokens = quote! {
    ///     ::core::compile_error!{ "expected identifier" }
    ///     ::core::compile_error!{ "unexpected token" }
    /// };
    /// let diagnostic = Diagnostic::from_compile_errors(tokens).unwrap();
    /// assert_eq!(diagnostic.message(), "expected identifier");
    /// assert_eq!(diagnostic.children()[0].message(), "unexpected token");
    ///
    /// // Emitted and read back.
    /// let emitted = Diagnostic::spanned(Span::call_site(), Level::Warning, "w")
    ///     .child(Level::Help, "try this")
    ///     .emit_as_item_tokens();
    /// let back = Diagnostic::from_compile_errors(emitted).unwrap();
    /// assert_eq!((back.level(), back.message()), (Level::Warning, "w"));
    /// assert_eq!((back.children()[0].level(), back.children()[0].message()), (Level::Help, "try this"));
    ///
    /// assert!(Diagnostic::from_compile_errors(quote!(struct S;)).is_none());
    /// ```
    pub fn from_compile_errors(tokens: TokenStream) -> Option<Diagnostic> {
        bridge::from_compile_errors(tokens)
    }

    pub(crate) fn from_parts(
        level: Level,
        message: String,
        spans: Vec<Span>,
        children: Vec<Diagnostic>,
    ) -> Self {
        Diagnostic { level, message, spans, children }
    }
}

/// Starts an error at a span: `span.error("message")`.
pub trait SpanDiagnosticExt {
    /// An error diagnostic at this span.
    fn error<T: Into<String>>(self, message: T) -> Diagnostic;
}

impl SpanDiagnosticExt for Span {
    fn error<T: Into<String>>(self, message: T) -> Diagnostic {
        Diagnostic::spanned(self, Level::Error, message)
    }
}

/// [`Diagnostic::from_compile_errors`], giving the tokens back when they are not compile
/// errors.
impl TryFrom<TokenStream> for Diagnostic {
    type Error = TokenStream;

    fn try_from(tokens: TokenStream) -> std::result::Result<Diagnostic, TokenStream> {
        Diagnostic::from_compile_errors(tokens.clone()).ok_or(tokens)
    }
}

/// The message, then each child on a line of its own in the plain form of the compiler's own
/// child lines, `= help: try this`. Spans are not shown. This is what `{}` prints when a
/// diagnostic is reported outside a macro, such as in a test's failure.
impl fmt::Display for Diagnostic {
    fn fmt(&self, f: &mut fmt::Formatter<'_>) -> fmt::Result {
        f.write_str(&self.message)?;
        for child in &self.children {
            write!(f, "\n= {}: {}", child.level, child.message)?;
        }
        Ok(())
    }
}

impl std::error::Error for Diagnostic {}

/// The compile errors in item position, as [`Diagnostic::emit_as_item_tokens`] gives them: a
/// macro can end with `diagnostic.into()` where it returns its tokens.
impl From<Diagnostic> for TokenStream {
    fn from(diagnostic: Diagnostic) -> TokenStream {
        diagnostic.emit_as_item_tokens()
    }
}
