// Compile errors made by another library, read back into a diagnostic, given a note and
// emitted again: each message is still at its own token.
use tests_macro::foreign;

foreign!(first "second\n= help: a hint" (third));

fn main() {}
