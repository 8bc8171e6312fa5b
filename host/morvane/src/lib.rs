//! morvane: read the arguments of attributes into typed values inside a procedural macro.

pub use morvane_codegen::FromMeta;
