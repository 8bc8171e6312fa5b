//! Compile-fail tests: builds every example of `tests-fail` with rustc and compares the errors
//! it reports, message and `FILE:LINE:COL`, with `examples/NAME.stderr`.
//!
//! The errors are read from cargo's JSON messages, which keep the messages' raw bytes; they are
//! written one per block as `FILE:LINE:COL: error: MESSAGE`, continuation lines of a message
//! indented, child messages as `= LEVEL: MESSAGE`, and the byte ESC as `␛` (as rustc's own
//! human output shows it). The expected files were taken from the rustc named in
//! `tests-fail/rustc-version`; another compiler may word its own messages differently.
//!
//! `MORVANE_BLESS=1` rewrites the expected files from what rustc reports now.

use std::collections::BTreeMap;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;

use serde_json::Value;

fn main() {
    let host = Path::new(env!("CARGO_MANIFEST_DIR")).parent().unwrap().to_path_buf();
    let fixtures = host.join("tests-fail");
    let bless = std::env::var_os("MORVANE_BLESS").is_some();

    let pinned = fs::read_to_string(fixtures.join("rustc-version")).unwrap();
    let actual_version = rustc_version();
    if !actual_version.starts_with(pinned.trim()) {
        eprintln!("note: expected errors were taken from {}, this is {actual_version}", pinned.trim());
    }

    // The test run's own target directory (where the crates it depends on are built already).
    let cargo = std::env::var("CARGO").unwrap_or_else(|_| "cargo".into());
    let target_dir = std::env::var_os("CARGO_TARGET_DIR").map_or_else(|| host.join("target"), PathBuf::from);
    let output = Command::new(cargo)
        .current_dir(&fixtures)
        .args(["build", "--examples", "--keep-going", "--message-format=json", "--quiet"])
        .arg("--target-dir")
        .arg(target_dir)
        .output()
        .expect("cannot run cargo");
    let stdout = String::from_utf8(output.stdout).expect("cargo's output is not UTF-8");

    let mut reported: BTreeMap<String, String> = BTreeMap::new();
    let mut compiled = Vec::new();
    for line in stdout.lines().filter(|l| l.starts_with('{')) {
        let message: Value =
            serde_json::from_str(line).unwrap_or_else(|e| panic!("bad JSON from cargo ({e}): {line}"));
        let target = message.get("target").and_then(|t| t.get("name")).and_then(|n| n.as_str());
        let kinds = message.get("target").and_then(|t| t.get("kind"));
        let is_example =
            kinds.and_then(|k| k.as_array()).is_some_and(|k| k.iter().any(|v| v.as_str() == Some("example")));
        let (Some(target), true) = (target, is_example) else { continue };
        match message.get("reason").and_then(|r| r.as_str()) {
            Some("compiler-message") => {
                let diagnostic = message.get("message").unwrap();
                if let Some(text) = render(diagnostic, &fixtures) {
                    reported.entry(target.to_owned()).or_default().push_str(&text);
                }
            }
            Some("compiler-artifact") => compiled.push(target.to_owned()),
            _ => {}
        }
    }

    let mut cases: Vec<PathBuf> = fs::read_dir(fixtures.join("examples"))
        .unwrap()
        .map(|e| e.unwrap().path())
        .filter(|p| p.extension().is_some_and(|e| e == "rs"))
        .collect();
    cases.sort();
    let (mut passed, mut failed) = (0, 0);
    for case in cases {
        let name = case.file_stem().unwrap().to_string_lossy().into_owned();
        let expected_path = case.with_extension("stderr");
        let got = reported.get(&name).cloned().unwrap_or_default();
        if bless {
            fs::write(&expected_path, &got).unwrap();
        }
        let expected = fs::read_to_string(&expected_path).unwrap_or_default();
        let verdict = if compiled.contains(&name) {
            Err("it compiled".to_owned())
        } else if got.is_empty() {
            Err(format!("rustc reported no error; cargo said:\n{}", String::from_utf8_lossy(&output.stderr)))
        } else if got.contains('␛') {
            // rustc shows the byte ESC as a control picture: no message may carry one.
            Err(format!("a message carries escape sequences:\n{got}"))
        } else if got != expected {
            Err(format!("expected:\n{expected}\nrustc reported:\n{got}"))
        } else {
            Ok(())
        };
        match verdict {
            Ok(()) => {
                println!("compile-fail {name} ... ok");
                passed += 1;
            }
            Err(why) => {
                println!("compile-fail {name} ... FAILED: {why}");
                failed += 1;
            }
        }
    }
    println!("compile-fail: {passed} passed, {failed} failed");
    if failed > 0 {
        std::process::exit(1);
    }
}

fn rustc_version() -> String {
    let rustc = std::env::var("RUSTC").unwrap_or_else(|_| "rustc".into());
    let out = Command::new(rustc).arg("--version").output().expect("cannot run rustc");
    String::from_utf8_lossy(&out.stdout).trim().to_owned()
}

/// One error with its children as a block of text; `None` for what the comparison ignores:
/// warnings and the closing "aborting due to" summary.
fn render(diagnostic: &Value, root: &Path) -> Option<String> {
    let level = diagnostic.get("level")?.as_str()?;
    let message = diagnostic.get("message")?.as_str()?;
    if level != "error" || message.starts_with("aborting due to") {
        return None;
    }
    let mut text = format!("{}: {level}: {}\n", location(diagnostic, root), shown(message));
    for child in diagnostic.get("children").and_then(|c| c.as_array()).map_or(&[][..], |c| c) {
        let level = child.get("level").and_then(|l| l.as_str()).unwrap_or("?");
        let message = child.get("message").and_then(|m| m.as_str()).unwrap_or("");
        text += &format!("    = {level}: {}\n", shown(message));
    }
    Some(text)
}

/// `FILE:LINE:COL` of the primary span, the file relative to the fixtures crate.
fn location(diagnostic: &Value, root: &Path) -> String {
    let spans = diagnostic.get("spans").and_then(|s| s.as_array()).map_or(&[][..], |s| s);
    let primary = spans.iter().find(|s| s.get("is_primary").and_then(|p| p.as_bool()) == Some(true));
    let Some(span) = primary else { return "<no span>".into() };
    let file = span.get("file_name").and_then(|f| f.as_str()).unwrap_or("?");
    let file = Path::new(file).strip_prefix(root).map_or(file.to_owned(), |p| p.display().to_string());
    let line = span.get("line_start").and_then(|l| l.as_u64()).unwrap_or(0);
    let column = span.get("column_start").and_then(|c| c.as_u64()).unwrap_or(0);
    format!("{file}:{line}:{column}")
}

fn shown(message: &str) -> String {
    message.replace('\x1b', "␛").replace('\n', "\n    ")
}
