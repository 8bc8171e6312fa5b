//! Compiles the C++ engine with the `cc` crate into static archives, and links them and the
//! target's C++ runtime into whatever links this crate. The crate has no Rust of its own: it
//! stands apart from `morvane-engine` (the Rust side of the bridge, which declares the C ABI)
//! so that Cargo compiles that crate's Rust while this script compiles the C++, and the crates
//! that link the engine (`morvane-codegen`, `morvane`) depend on both.
//!
//! The engine is every `*.cpp` under the folders named in `engine-folders.txt`, plus the bridge
//! in `host/morvane-engine/cpp`, compiled as a few translation units that include them (see
//! `units`), side by side (see `compile_units`): each unit parses the standard headers and the
//! engine's own once, not once for each source. It is compiled at `-Og` (`/O1` with MSVC)
//! whatever the profile: a derive runs inside the user's compiler on every build, so an
//! unoptimised engine would slow each of them, while `-Og` is the cheapest level to compile
//! (cheaper than `-O0`, which emits every small inline function) and the engine is a few
//! percent of a derive inside rustc, so its speed at `-O1` or `-O2` would not show there.
//! Without debug information, as Cargo builds the dependencies of a procedural macro.
//!
//! As for any crate with C or C++ inside, the `cc` crate's variables apply: `CXX` (default
//! `c++`), `CXXFLAGS` (after the flags above, so `-O0 -g` there wins), `AR`, `CXXSTDLIB`, and
//! their per-target forms; cross targets and MSVC work as `cc` makes them. The C++ runtime is
//! the target's own (libstdc++, or libc++ where the target uses it or `CXXFLAGS` has
//! `-stdlib=libc++`), linked statically where the compiler has its archive, so that the
//! plug-in rustc loads needs no particular C++ runtime on the machine; else dynamically.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};

fn main() {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap());
    let out = PathBuf::from(env::var_os("OUT_DIR").unwrap());
    let root = engine_root(&manifest);
    let bridge = root.join("host/morvane-engine/cpp");

    let list = root.join("engine-folders.txt");
    println!("cargo:rerun-if-changed={}", list.display());
    let mut sources = Vec::new();
    for folder in engine_folders(&list) {
        let dir = root.join(&folder);
        println!("cargo:rerun-if-changed={}", dir.display());
        collect_cpp(&dir, Path::new(&folder), &mut sources);
    }
    println!("cargo:rerun-if-changed={}", bridge.display());
    collect_cpp(&bridge, Path::new("host/morvane-engine/cpp"), &mut sources);
    rerun_if_tool_changed();

    let mut build = cc::Build::new();
    build
        .cpp(true)
        .debug(false)
        // The engine is kept free of warnings by its own build (-Wall -Wextra -Werror with g++
        // and clang++); a user's compiler of another version has nothing to tell them here.
        .warnings(false)
        .extra_warnings(false)
        .cpp_link_stdlib(None)
        .include(&root)
        .include(&bridge)
        .define("NDEBUG", None);
    if build.get_compiler().is_like_msvc() {
        build.opt_level(1).flag("/std:c++20").flag("/EHsc").flag("/utf-8").flag("/permissive-");
    } else {
        build.opt_level_str("g").flag("-std=c++20");
    }
    compile_units(&build, &units(&sources, unit_count(), &out.join("units")), &out);

    link_cxx_runtime(&build.get_compiler());
}

/// Where the engine's sources are: vendored beside the manifest in a published package, else
/// the repository that holds this crate.
fn engine_root(manifest: &Path) -> PathBuf {
    let vendored = manifest.join("engine");
    let root = if vendored.is_dir() { vendored } else { manifest.join("../..") };
    if !root.join("engine-folders.txt").is_file() {
        panic!("the engine's C++ sources are not at {} (no engine-folders.txt)", root.display());
    }
    root
}

/// The folder names of the list: one a line; blank lines and `#` comments are skipped.
fn engine_folders(list: &Path) -> Vec<String> {
    let text = fs::read_to_string(list).unwrap_or_else(|e| panic!("reading {}: {e}", list.display()));
    text.lines().map(str::trim).filter(|l| !l.is_empty() && !l.starts_with('#')).map(String::from).collect()
}

/// Adds every `*.cpp` under `dir` to `into`, each as its path relative to the engine (`rel` is
/// that of `dir`) and its full path.
fn collect_cpp(dir: &Path, rel: &Path, into: &mut Vec<(PathBuf, PathBuf)>) {
    let entries = fs::read_dir(dir).unwrap_or_else(|e| panic!("reading {}: {e}", dir.display()));
    let mut names: Vec<_> = entries.filter_map(|e| e.ok().map(|e| e.file_name())).collect();
    names.sort();
    for name in names {
        let path = dir.join(&name);
        if path.is_dir() {
            collect_cpp(&path, &rel.join(&name), into);
        } else if path.extension().is_some_and(|e| e == "cpp") {
            into.push((rel.join(&name), path));
        }
    }
}

/// How many translation units the engine is compiled as: one per job that Cargo runs at once
/// (`NUM_JOBS`, from `-j`), up to `MAX_UNITS`. Each unit compiles the headers again, and the
/// inline functions and templates that its sources share with other units', so fewer units
/// cost less CPU in all, and more let more cores work at once. Past `MAX_UNITS` the longest
/// unit is a heavy source or two (the syntax tree's members, the expression parser, the
/// generator), which more units cannot split, and more units only add CPU. The measurements
/// behind the limit are in `bench/README.md` (a clean build).
fn unit_count() -> usize {
    const MAX_UNITS: usize = 12;
    let jobs = env::var("NUM_JOBS").ok().and_then(|n| n.parse().ok()).unwrap_or(1);
    jobs.clamp(1, MAX_UNITS)
}

/// Writes `count` translation units in `dir` that include the sources between them, in the
/// order given (so that a unit holds neighbouring sources, which share most of their headers),
/// each about as costly to compile as the others. A source weighs its statements, roughly (its
/// semicolons, so that a data table weighs little for its size), plus `PER_SOURCE` for what
/// compiling any source costs beyond them, without which the units of many small sources
/// would be the longest (see `bench/README.md`). A source goes to the unit that holds its
/// middle.
///
/// The engine's sources compile together in any such grouping: the names at file scope
/// (anonymous namespaces included) are unique across the engine, and each source includes what
/// it uses.
fn units(sources: &[(PathBuf, PathBuf)], count: usize, dir: &Path) -> Vec<PathBuf> {
    const PER_SOURCE: usize = 80;
    let weigh = |path: &Path| -> usize {
        let text = fs::read(path).unwrap_or_else(|e| panic!("reading {}: {e}", path.display()));
        1 + PER_SOURCE + text.iter().filter(|&&b| b == b';').count()
    };
    let weights: Vec<usize> = sources.iter().map(|s| weigh(&s.1)).collect();
    let total: usize = weights.iter().sum();
    let mut groups: Vec<Vec<&Path>> = vec![Vec::new(); count];
    let mut start = 0;
    for ((_, path), &weight) in sources.iter().zip(&weights) {
        groups[(start + weight / 2) * count / total].push(path);
        start += weight;
    }
    fs::create_dir_all(dir).unwrap_or_else(|e| panic!("creating {}: {e}", dir.display()));
    let mut units = Vec::new();
    for (i, group) in groups.iter().filter(|g| !g.is_empty()).enumerate() {
        let unit = dir.join(format!("engine{i}.cpp"));
        let text: String = group
            .iter()
            .map(|path| format!("#include \"{}\"\n", path.display().to_string().replace('\\', "/")))
            .collect();
        if fs::read_to_string(&unit).ok().as_deref() != Some(text.as_str()) {
            fs::write(&unit, text).unwrap_or_else(|e| panic!("writing {}: {e}", unit.display()));
        }
        units.push(unit);
    }
    units
}

/// Compiles each unit into a static archive of its own, all at once, on a thread each, and
/// links them. The `cc` crate's `parallel` feature would run one `compile` of all the units
/// through Cargo's jobserver, but it brings the `jobserver` and `libc` crates, which Cargo
/// compiles before this script can start, so they held back the first compiler process (see
/// `bench/README.md`). The units are at most `NUM_JOBS`, so their processes are at most as many
/// as the jobs Cargo was asked for.
///
/// A unit calls into others, and rustc puts the members of the archives into this crate's
/// rlib, so the linker finds those calls in the one archive it is given.
fn compile_units(build: &cc::Build, units: &[PathBuf], out: &Path) {
    std::thread::scope(|scope| {
        for (i, unit) in units.iter().enumerate() {
            scope.spawn(move || {
                build.clone().file(unit).cargo_metadata(false).compile(&format!("morvane_engine_cpp{i}"))
            });
        }
    });
    println!("cargo:rustc-link-search=native={}", out.display());
    for i in 0..units.len() {
        println!("cargo:rustc-link-lib=static=morvane_engine_cpp{i}");
    }
}

/// The `cc` crate reads these variables (plain, `_TARGET`, `TARGET_` and `HOST_` forms) but
/// does not tell Cargo to rebuild when they change.
fn rerun_if_tool_changed() {
    let target = env::var("TARGET").unwrap_or_default();
    for var in ["CXX", "CXXFLAGS", "AR", "ARFLAGS", "CXXSTDLIB", "CRATE_CC_NO_DEFAULTS"] {
        println!("cargo:rerun-if-env-changed={var}");
        println!("cargo:rerun-if-env-changed={var}_{target}");
        println!("cargo:rerun-if-env-changed={var}_{}", target.replace('-', "_"));
        println!("cargo:rerun-if-env-changed=TARGET_{var}");
        println!("cargo:rerun-if-env-changed=HOST_{var}");
    }
}

/// Links the target's C++ runtime: `CXXSTDLIB` when set (empty for none), else the one the
/// compiler uses. libstdc++ and libc++ are linked statically when the compiler finds their
/// archives (libc++ with libc++abi, when that is an archive of its own beside it).
fn link_cxx_runtime(compiler: &cc::Tool) {
    let target = env::var("TARGET").unwrap_or_default();
    let name = match env::var("CXXSTDLIB") {
        Ok(name) if name.is_empty() => return,
        Ok(name) => name,
        Err(_) => {
            let has = |flag: &str| compiler.args().iter().any(|a| a == flag);
            if target.contains("msvc") {
                return; // the C++ runtime comes with the C runtime that rustc links
            } else if has("-stdlib=libc++") {
                "c++".into()
            } else if has("-stdlib=libstdc++") {
                "stdc++".into()
            } else if target.contains("apple") || target.contains("freebsd") || target.contains("openbsd") {
                "c++".into()
            } else if target.contains("android") {
                "c++_shared".into()
            } else {
                "stdc++".into()
            }
        }
    };
    // Apple's libc++ is part of the system, never an archive to link.
    let archive =
        if target.contains("apple") { None } else { find_archive(compiler, &format!("lib{name}.a")) };
    let Some(archive) = archive else {
        println!("cargo:rustc-link-lib=dylib={name}");
        return;
    };
    let dir = archive.parent().unwrap();
    println!("cargo:rustc-link-search=native={}", dir.display());
    println!("cargo:rustc-link-lib=static:-bundle={name}");
    if name == "c++" && dir.join("libc++abi.a").is_file() {
        println!("cargo:rustc-link-lib=static:-bundle=c++abi");
    }
}

/// The archive `file` where the compiler's linker would find it (its real path, so that an
/// archive installed as a link is found beside the files next to its target), if it has one.
fn find_archive(compiler: &cc::Tool, file: &str) -> Option<PathBuf> {
    let output = compiler.to_command().arg(format!("-print-file-name={file}")).output().ok()?;
    let path = PathBuf::from(String::from_utf8_lossy(&output.stdout).trim());
    if !output.status.success() || !path.is_absolute() {
        return None;
    }
    fs::canonicalize(path).ok().filter(|p| p.is_file())
}
