Late	-10	FF
Middle	-20	FF00
Early	-30	FF0000
