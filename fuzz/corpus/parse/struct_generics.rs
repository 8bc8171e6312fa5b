#[derive(FromMeta)]
#[meta(rename = "x")]
pub(crate) struct S<'a, T: ?Sized + Clone + 'a, const N: usize = 3, U = Vec<T>>
where
    for<'b> T: Fn(&'b u8) -> Option<&'b T>,
    U: Iterator<Item = u8> + Send,
    'a: 'static,
{
    pub a: &'a mut T,
    b: [u8; N * 2 + 1],
    c: <T as Trait<U>>::Assoc,
    d: fn(u8, ...) -> !,
    e: unsafe extern "C" fn(*const u8, *mut i8),
    f: Box<dyn Fn() + Send + 'static>,
    g: impl Iterator<Item = (u8, _)>,
    h: m!(x y),
}