//! Only the examples matter here: each is a program that must fail to compile.
