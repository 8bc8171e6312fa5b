//! Inner doc
/*! block inner */
/// Outer with "quotes" and \ backslash
/** block
 * outer */
/* nested /* comment */ still */
// plain
struct S; //
////  not doc
/***/ /**/