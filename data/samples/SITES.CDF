101,"Höhlenstein","Österreich",47.5512,13.6490,"Hallstätter Kalk"
102,"Cañada Honda","España",40.4161,-3.7038,"Arenisca Roja"
103,"Saint-Étienne","France",45.4397,4.3872,"Grès rouges"
104,"Jökulsá","Islandia",65.1000,-16.5500,"Basalt"
