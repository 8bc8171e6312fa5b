//! Diagnostics: failures as values, and their emission as compile-error tokens.
//!
//! A [`Diagnostic`] is built and carried in Rust; turning it into tokens is the engine's, so
//! the output is the same as the derive's own errors: one `::core::compile_error!` per message
//! that has a span, children without a span folded into the message before them as lines that
//! carry their level.

use std::fmt;
use std::str::FromStr;

use proc_macro2::{Span, TokenStream};

use crate::bridge;

/// The severity of a [`Diagnostic`]. Every level is emitted as a compile error; a level other
/// than `Error` shows in the message's text.
#[derive(Clone, Copy, PartialEq, Eq, Hash, Debug)]
pub enum Level {
    Error,
    Warning,
    Note,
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

    pub(crate) fn code(self) -> u8 {
        self as u8
    }

    pub(crate) fn from_code(code: u8) -> Option<Level> {
        [Level::Error, Level::Warning, Level::Note, Level::Help].get(usize::from(code)).copied()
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
    type Err = ();

    fn from_str(text: &str) -> std::result::Result<Level, ()> {
        bridge::level_from_str(text).ok_or(())
    }
}

/// Values that yield the spans a diagnostic points at.
pub trait MultiSpan {
    fn into_spans(self) -> Vec<Span>;
}

impl MultiSpan for Span {
    fn into_spans(self) -> Vec<Span> {
        vec![self]
    }
}

/// A message for the user of a macro: a level, a text, the spans it points at and child
/// messages. Built by value: every builder takes the diagnostic and returns it.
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
    pub fn new<T: Into<String>>(level: Level, message: T) -> Diagnostic {
        Diagnostic { level, message: message.into(), spans: Vec::new(), children: Vec::new() }
    }

    pub fn spanned<S: MultiSpan, T: Into<String>>(spans: S, level: Level, message: T) -> Diagnostic {
        Diagnostic { level, message: message.into(), spans: spans.into_spans(), children: Vec::new() }
    }

    pub fn child<T: Into<String>>(mut self, level: Level, message: T) -> Diagnostic {
        self.children.push(Diagnostic::new(level, message));
        self
    }

    pub fn spanned_child<S: MultiSpan, T: Into<String>>(
        mut self,
        spans: S,
        level: Level,
        message: T,
    ) -> Diagnostic {
        self.children.push(Diagnostic::spanned(spans, level, message));
        self
    }

    pub fn span_note<S: MultiSpan, T: Into<String>>(self, spans: S, message: T) -> Diagnostic {
        self.spanned_child(spans, Level::Note, message)
    }

    pub fn span_error<S: MultiSpan, T: Into<String>>(self, spans: S, message: T) -> Diagnostic {
        self.spanned_child(spans, Level::Error, message)
    }

    pub fn level(&self) -> Level {
        self.level
    }

    pub fn message(&self) -> &str {
        &self.message
    }

    pub fn spans(&self) -> &[Span] {
        &self.spans
    }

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

    pub fn stable_emit_as_tokens(self, item: bool) -> TokenStream {
        bridge::emit(&self, item)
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
    fn error<T: Into<String>>(self, message: T) -> Diagnostic;
}

impl SpanDiagnosticExt for Span {
    fn error<T: Into<String>>(self, message: T) -> Diagnostic {
        Diagnostic::spanned(self, Level::Error, message)
    }
}

/// The compile errors in item position, as [`Diagnostic::emit_as_item_tokens`] gives them: a
/// macro can end with `diagnostic.into()` where it returns its tokens.
impl From<Diagnostic> for TokenStream {
    fn from(diagnostic: Diagnostic) -> TokenStream {
        diagnostic.emit_as_item_tokens()
    }
}
