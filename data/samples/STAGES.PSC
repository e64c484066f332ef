; stage boundaries in Ma, youngest first: each line the base of its stage
Toarcian	-183
Pliensbachian	-191
Sinemurian	-199
Hettangian	-201
