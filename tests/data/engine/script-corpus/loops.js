var s = 0, o = {a: 1};
for (var i = 0; i < 10; i++) { s += i / 2; }
for (;;) { if (s > 100) break; s++ }
for (var k in o) s += o[k];
while (s-- > 0) { if (/x\/y[/]/g.test('w')) break; }
do { s = s ? 0 : 1 } while (s);
function f() { while (o.a < 3) o.a++; return "while (1)"; }
<!-- comment
-->
