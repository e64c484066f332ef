Bed A,10
Bed B,20
Bed C,30
Bed D,40
;
