te++++++++++++++++
function 1() { whfun0 : 1 } w+m