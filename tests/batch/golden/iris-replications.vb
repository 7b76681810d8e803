# iris, 3 segments in 6 replications: the comparison and every replication refined
open @DATA@/iris.dat vars=4
parameterize lower=3 upper=3 trials=4 epochs=5 reps=6
train
compare @OUT@/iris.err
save info @OUT@/before.inf
refine iterations=40 replications=all
save info @OUT@/after.inf
save labels @OUT@/iris.lst
show chart
stability segments pairs=6 values=@OUT@/segments.txt
