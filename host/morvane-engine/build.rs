//! Compiles the C++ engine into a static archive and links it, with the C++ standard library
//! linked statically, into whatever depends on this crate.
//!
//! The engine is every `*.cpp` under the subsystem folders plus the bridge in `cpp/`. It is
//! always compiled optimized (`-O2`): a derive runs inside the user's compiler, so a debug
//! build of it would only slow their builds down. `-fno-semantic-interposition` lets the
//! compiler inline and call the engine's own functions directly although they are built
//! position-independent: nothing outside the shared object is meant to replace them; where the
//! compiler has it, `-mtls-dialect=gnu2` makes the per-thread pool cheap to reach. One
//! compiler process runs per core that cargo grants this script, each on one group of the
//! sources compiled as a single unit. No network, no CMake, nothing beyond the system's C++
//! compiler and `ar`.
//!
//! Environment: `CXX` picks the compiler (default `c++`), `AR` the archiver (default `ar`),
//! `MORVANE_CXXFLAGS` adds flags, `MORVANE_UNITY=0` compiles every file on its own.

use std::env;
use std::fs;
use std::path::{Path, PathBuf};
use std::process::Command;
use std::sync::atomic::{AtomicUsize, Ordering};
use std::sync::Mutex;
use std::thread;

const SUBSYSTEMS: [&str; 5] = ["syntax", "paint", "diagnostics", "core", "codegen"];

fn main() {
    let manifest = PathBuf::from(env::var_os("CARGO_MANIFEST_DIR").unwrap());
    let out = PathBuf::from(env::var_os("OUT_DIR").unwrap());
    let root = engine_root(&manifest);
    let bridge = manifest.join("cpp");

    let mut sources = Vec::new();
    for sub in SUBSYSTEMS {
        let dir = root.join(sub);
        println!("cargo:rerun-if-changed={}", dir.display());
        collect_cpp(&dir, &mut sources);
    }
    println!("cargo:rerun-if-changed={}", bridge.display());
    collect_cpp(&bridge, &mut sources);
    for var in ["CXX", "AR", "MORVANE_CXXFLAGS", "MORVANE_UNITY"] {
        println!("cargo:rerun-if-env-changed={var}");
    }

    let cxx = env::var("CXX").unwrap_or_else(|_| "c++".into());
    let ar = env::var("AR").unwrap_or_else(|_| "ar".into());
    let mut flags: Vec<String> =
        ["-std=c++20", "-O2", "-DNDEBUG", "-fPIC", "-fno-semantic-interposition", "-g0", "-pipe"].iter().map(|s| s.to_string()).collect();
    // Thread-local variables through TLS descriptors: the engine's per-thread pool is reached
    // on every allocation and release, and in a shared object the default dialect makes each
    // reach a call into the dynamic loader. Not every compiler knows the option (clang++ 14
    // does not), so it is tried first.
    if accepts(&cxx, "-mtls-dialect=gnu2", &out) {
        flags.push("-mtls-dialect=gnu2".into());
    }
    flags.push(format!("-I{}", root.display()));
    flags.push(format!("-I{}", bridge.display()));
    if let Ok(extra) = env::var("MORVANE_CXXFLAGS") {
        flags.extend(extra.split_whitespace().map(String::from));
    }

    write_ops(&bridge.join("ops.def"), &out.join("ops.rs"));
    let objects = compile_all(&cxx, &flags, &sources, &out.join("obj"));

    let archive = out.join("libmorvane_engine_cpp.a");
    let _ = fs::remove_file(&archive);
    let mut archiver = Command::new(&ar);
    archiver.arg("crs").arg(&archive).args(&objects);
    run(&mut archiver, "archiving the engine");

    println!("cargo:rustc-link-search=native={}", out.display());
    println!("cargo:rustc-link-lib=static=morvane_engine_cpp");
    link_cxx_runtime(&cxx);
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
        let (args, comment) = rest.split_once(')').unwrap_or_else(|| panic!("bad line in {}: {line}", list.display()));
        let (name, code) = args.split_once(',').unwrap_or_else(|| panic!("bad line in {}: {line}", list.display()));
        if let Some(doc) = comment.trim().strip_prefix("//") {
            rust += &format!("    ///{doc}\n");
        }
        rust += &format!("    {} = {},\n", name.trim(), code.trim());
    }
    rust += "}\n";
    fs::write(dest, rust).unwrap_or_else(|e| panic!("writing {}: {e}", dest.display()));
}

/// Whether `cxx` compiles a thread-local variable into position-independent code with `flag`.
fn accepts(cxx: &str, flag: &str, out: &Path) -> bool {
    let probe = out.join("probe.cpp");
    if fs::write(&probe, "thread_local int value;\nint read() { return value; }\n").is_err() {
        return false;
    }
    Command::new(cxx)
        .args(["-std=c++20", "-O2", "-fPIC", "-Werror", flag, "-c"])
        .arg(&probe)
        .arg("-o")
        .arg(out.join("probe.o"))
        .output()
        .is_ok_and(|o| o.status.success())
}

/// Where the engine's sources are: vendored beside the manifest in a published package, else
/// the repository that holds this crate.
fn engine_root(manifest: &Path) -> PathBuf {
    let vendored = manifest.join("engine");
    let root = if vendored.join("syntax").is_dir() { vendored } else { manifest.join("../..") };
    if !root.join("syntax").join("token.hpp").is_file() {
        panic!("the engine's C++ sources are not at {}", root.display());
    }
    root
}

fn collect_cpp(dir: &Path, into: &mut Vec<PathBuf>) {
    let Ok(entries) = fs::read_dir(dir) else { return };
    let mut paths: Vec<PathBuf> = entries.filter_map(|e| e.ok().map(|e| e.path())).collect();
    paths.sort();
    for path in paths {
        if path.is_dir() {
            collect_cpp(&path, into);
        } else if path.extension().is_some_and(|e| e == "cpp") {
            into.push(path);
        }
    }
}

fn compile_all(cxx: &str, flags: &[String], sources: &[PathBuf], obj_dir: &Path) -> Vec<PathBuf> {
    let _ = fs::remove_dir_all(obj_dir);
    fs::create_dir_all(obj_dir).unwrap();
    let workers = env::var("NUM_JOBS")
        .ok()
        .and_then(|n| n.parse().ok())
        .unwrap_or_else(|| thread::available_parallelism().map_or(1, |n| n.get()))
        .clamp(1, sources.len().max(1));
    let unity = env::var("MORVANE_UNITY").map_or(true, |v| v != "0");
    let groups =
        if unity { balance(sources, workers) } else { sources.iter().map(|s| vec![s.clone()]).collect() };

    // A group is one translation unit that includes its sources, so the standard headers that
    // every source includes are parsed once per core rather than once per file; that is most
    // of the work for small files. Should a group not compile as one unit (two files giving a
    // file-local helper the same name), its files are compiled one by one instead.
    let next = AtomicUsize::new(0);
    let objects = Mutex::new(Vec::new());
    let failures = Mutex::new(Vec::new());
    thread::scope(|scope| {
        for _ in 0..workers {
            scope.spawn(|| loop {
                let k = next.fetch_add(1, Ordering::Relaxed);
                let Some(group) = groups.get(k) else { break };
                let result = if group.len() == 1 {
                    compile(cxx, flags, &group[0], &obj_dir.join(format!("{k:03}.o")))
                } else {
                    let unit = obj_dir.join(format!("unity-{k:03}.cpp"));
                    let text: String =
                        group.iter().map(|s| format!("#include \"{}\"\n", s.display())).collect();
                    fs::write(&unit, text).unwrap();
                    compile(cxx, flags, &unit, &obj_dir.join(format!("{k:03}.o"))).or_else(|_| {
                        let mut done = Vec::new();
                        for (j, src) in group.iter().enumerate() {
                            done.extend(compile(cxx, flags, src, &obj_dir.join(format!("{k:03}-{j:03}.o")))?);
                        }
                        Ok(done)
                    })
                };
                match result {
                    Ok(objs) => objects.lock().unwrap().extend(objs),
                    Err(message) => failures.lock().unwrap().push(message),
                }
            });
        }
    });
    let failures = failures.into_inner().unwrap();
    if !failures.is_empty() {
        panic!("compiling the engine failed:\n{}", failures.join("\n"));
    }
    let mut objects = objects.into_inner().unwrap();
    objects.sort();
    objects
}

/// Splits the sources into `n` groups of about equal cost, costliest files placed first. The
/// cost of a file is guessed from its count of `;` (statements and declarations; a table of
/// data has few) plus a fixed part for what every file costs.
fn balance(sources: &[PathBuf], n: usize) -> Vec<Vec<PathBuf>> {
    let cost = |path: &PathBuf| {
        let text = fs::read(path).unwrap_or_default();
        text.iter().filter(|&&b| b == b';').count() as u64 + 60
    };
    let mut costed: Vec<(u64, &PathBuf)> = sources.iter().map(|s| (cost(s), s)).collect();
    costed.sort_by(|a, b| b.0.cmp(&a.0).then(a.1.cmp(b.1)));
    let mut groups: Vec<(u64, Vec<PathBuf>)> = vec![(0, Vec::new()); n];
    for (cost, src) in costed {
        let lightest = groups.iter_mut().min_by_key(|g| g.0).unwrap();
        lightest.0 += cost;
        lightest.1.push(src.clone());
    }
    groups.sort_by_key(|g| std::cmp::Reverse(g.0));
    groups.into_iter().map(|g| g.1).filter(|g| !g.is_empty()).collect()
}

fn compile(cxx: &str, flags: &[String], src: &Path, obj: &Path) -> Result<Vec<PathBuf>, String> {
    let output = Command::new(cxx).args(flags).arg("-c").arg(src).arg("-o").arg(obj).output();
    match output {
        Ok(o) if o.status.success() => Ok(vec![obj.to_path_buf()]),
        Ok(o) => Err(format!("{cxx} failed on {}:\n{}", src.display(), String::from_utf8_lossy(&o.stderr))),
        Err(e) => Err(format!("cannot run {cxx}: {e}")),
    }
}

/// Links libstdc++ statically when the compiler has its archive, so the plug-in that rustc
/// loads needs no particular C++ runtime on the user's machine; else links it dynamically.
fn link_cxx_runtime(cxx: &str) {
    let found = Command::new(cxx)
        .arg("-print-file-name=libstdc++.a")
        .output()
        .ok()
        .map(|o| PathBuf::from(String::from_utf8_lossy(&o.stdout).trim()))
        .filter(|p| p.is_absolute() && p.is_file());
    match found {
        Some(path) => {
            println!("cargo:rustc-link-search=native={}", path.parent().unwrap().display());
            println!("cargo:rustc-link-lib=static:-bundle=stdc++");
        }
        None => println!("cargo:rustc-link-lib=dylib=stdc++"),
    }
}

fn run(command: &mut Command, what: &str) {
    match command.status() {
        Ok(status) if status.success() => {}
        Ok(status) => panic!("{what} failed: {status}"),
        Err(e) => panic!("{what}: cannot run {command:?}: {e}"),
    }
}
