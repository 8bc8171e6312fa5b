//! Writes the Rust side of the lists that the engine and this crate share: the bridge's
//! operations (`cpp/ops.def`), the meta item descriptions and the keywords without a raw form.
//! The engine's C++ is compiled by `morvane-engine-cpp`'s build script, beside this crate.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

fn main() {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap());
    let out = PathBuf::from(env::var_os("OUT_DIR").unwrap());
    let root = engine_root(&manifest);
    let lists = [
        manifest.join("cpp/ops.def"),
        root.join("core/from_meta/descriptions.def"),
        root.join("syntax/keywords.def"),
        manifest.join("cpp/wire.def"),
    ];
    for list in &lists {
        println!("cargo:rerun-if-changed={}", list.display());
    }
    write_ops(&lists[0], &out.join("ops.rs"));
    write_descriptions(&lists[1], &out.join("descriptions.rs"));
    write_keywords(&lists[2], &out.join("keywords.rs"));
    write_wire_codes(&lists[3], &out.join("wire_codes.rs"));
}

/// Writes the wire's codes from the list that the C++ side includes: each line
/// `MORVANE_LIST_NAME(Name, code)  // what it is` becomes the constant `NAME` of the module
/// `list_name`, its comment a doc comment.
fn write_wire_codes(list: &Path, dest: &Path) {
    let text = fs::read_to_string(list).unwrap_or_else(|e| panic!("reading {}: {e}", list.display()));
    let mut modules: Vec<(String, String)> = Vec::new();
    for line in text.lines() {
        let Some(rest) = line.trim().strip_prefix("MORVANE_") else { continue };
        let Some((list_name, rest)) = rest.split_once('(') else { continue };
        let Some((args, comment)) = rest.split_once(')') else { continue };
        let Some((name, code)) = args.split_once(',') else { continue };
        let (name, code) = (name.trim(), code.trim());
        if name == "name" {
            continue; // the empty definitions at the top of the list
        }
        let module = list_name.to_lowercase();
        let index = match modules.iter().position(|(m, _)| *m == module) {
            Some(index) => index,
            None => {
                modules.push((module, String::new()));
                modules.len() - 1
            }
        };
        let body = &mut modules[index].1;
        if let Some(doc) = comment.trim().strip_prefix("//") {
            *body += &format!("    ///{doc}\n");
        }
        let mut constant = String::new();
        for (i, c) in name.chars().enumerate() {
            if c.is_uppercase() && i > 0 {
                constant.push('_');
            }
            constant.push(c.to_ascii_uppercase());
        }
        *body += &format!("    pub const {constant}: u8 = {code};\n");
    }
    let rust: String =
        modules.iter().map(|(module, body)| format!("pub mod {module} {{\n{body}}}\n")).collect();
    fs::write(dest, rust).unwrap_or_else(|e| panic!("writing {}: {e}", dest.display()));
}

/// Where the engine's lists are: vendored beside the manifest in a published package, else the
/// repository that holds this crate.
fn engine_root(manifest: &Path) -> PathBuf {
    let vendored = manifest.join("engine");
    if vendored.is_dir() {
        vendored
    } else {
        manifest.join("../..")
    }
}

/// Writes the Rust `Op` enum from the operation list that the C++ bridge includes: each line
/// `MORVANE_OP(Name, code)  // what it does` becomes a variant, its comment a doc comment.
fn write_ops(list: &Path, dest: &Path) {
    let text = fs::read_to_string(list).unwrap_or_else(|e| panic!("reading {}: {e}", list.display()));
    let mut rust = String::from(
        "/// Operation codes of the engine's entry point.\n\
         #[derive(Clone, Copy, Debug, PartialEq, Eq)]\n#[repr(u32)]\npub enum Op {\n",
    );
    for line in text.lines() {
        let Some(rest) = line.trim().strip_prefix("MORVANE_OP(") else { continue };
        let (args, comment) =
            rest.split_once(')').unwrap_or_else(|| panic!("bad line in {}: {line}", list.display()));
        let (name, code) =
            args.split_once(',').unwrap_or_else(|| panic!("bad line in {}: {line}", list.display()));
        if let Some(doc) = comment.trim().strip_prefix("//") {
            rust += &format!("    ///{doc}\n");
        }
        rust += &format!("    {} = {},\n", name.trim(), code.trim());
    }
    rust += "}\n";
    fs::write(dest, rust).unwrap_or_else(|e| panic!("writing {}: {e}", dest.display()));
}

/// Writes the Rust list of the meta item descriptions from the list that the engine includes:
/// each line `MORVANE_DESCRIPTION(Name, "text")` becomes the text at the index the engine gives
/// it, so that a description crosses the bridge as its number.
fn write_descriptions(list: &Path, dest: &Path) {
    let text = fs::read_to_string(list).unwrap_or_else(|e| panic!("reading {}: {e}", list.display()));
    let mut texts = Vec::new();
    for line in text.lines() {
        let Some(rest) = line.trim().strip_prefix("MORVANE_DESCRIPTION(") else { continue };
        let literal = rest
            .split_once(',')
            .and_then(|(_, rest)| rest.trim().strip_suffix(')'))
            .filter(|literal| literal.len() >= 2 && literal.starts_with('"') && literal.ends_with('"'))
            .filter(|literal| !literal[1..literal.len() - 1].contains(['"', '\\']))
            .unwrap_or_else(|| panic!("bad line in {}: {line}", list.display()));
        texts.push(literal.to_owned());
    }
    let rust = format!(
        "/// The descriptions of meta items, by the number the engine answers with.\n\
         pub const DESCRIPTIONS: [&str; {}] = [{}];\n",
        texts.len(),
        texts.join(", ")
    );
    fs::write(dest, rust).unwrap_or_else(|e| panic!("writing {}: {e}", dest.display()));
}

/// Writes the Rust test of the words that have no raw form (`r#self` is an error) from the
/// engine's keyword list: the lines `MORVANE_KEYWORD("text", CLASS, EDITION)` of the classes
/// `Underscore` and `Path`.
fn write_keywords(list: &Path, dest: &Path) {
    let text = fs::read_to_string(list).unwrap_or_else(|e| panic!("reading {}: {e}", list.display()));
    let mut words = Vec::new();
    for line in text.lines() {
        let Some(rest) = line.trim().strip_prefix("MORVANE_KEYWORD(") else { continue };
        let fields: Vec<&str> = rest.trim_end_matches(')').split(',').map(str::trim).collect();
        let [word, class, _edition] = fields[..] else { panic!("bad line in {}: {line}", list.display()) };
        if !(word.len() >= 2 && word.starts_with('"') && word.ends_with('"')) {
            panic!("bad line in {}: {line}", list.display());
        }
        if class == "Underscore" || class == "Path" {
            words.push(word);
        }
    }
    let rust = format!(
        "/// Whether `text` has a raw form: all but {} (the engine's `syntax/keywords.def`).\n\
         fn has_raw_form(text: &str) -> bool {{\n    !matches!(text, {})\n}}\n",
        words.join(", "),
        words.join(" | ")
    );
    fs::write(dest, rust).unwrap_or_else(|e| panic!("writing {}: {e}", dest.display()));
}
