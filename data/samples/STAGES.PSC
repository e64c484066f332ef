; stage boundaries in Ma
Hettangian	-201
Sinemurian	-199
Pliensbachian	-191
Toarcian	-183
