// An error raised by tokens that crossed the engine lands where those tokens were written.
tests_macro::echo! {
    const A: u8 = 1;
    compile_error!("raised from the engine's copy");
}

fn main() {}
