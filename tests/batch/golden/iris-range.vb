# iris, 1 to 5 segments, every view and file of a training run
open @DATA@/iris.dat vars=4
parameterize lower=1 upper=5 trials=8 epochs=6
train
show chart
show prototypes
show graph
save prototypes @OUT@/iris.wgt
save labels @OUT@/iris.lst
save info @OUT@/iris.inf
similarity neighborhood
similarity distance
similarity ratio
trim 2
restore
refine iterations=50
show prototypes
show profiles
save description @OUT@/iris-description.csv
