; Morvanta demonstration base
M,GENERA
I,MRV
G,MRVDEMO.BMP
; table, button slot (0: listed only)
D,GENERA,1
D,SPECIES,3
D,OCCURR,19
D,LOCALITY,0
