fn été() { let 東京 = "ü"; let ſ = '∂'; }
let crlf = 1;
