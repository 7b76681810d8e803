# 6 airlines judged in 15 yearly blocks: the block analyses
open @DATA@/airlines-6x15.dat cases=90 vars=4 kind=kblocks blocksize=15 order=casefirst
parameterize lower=4 upper=4 epochs=20 reps=1 distance=tanimoto
train
contingency
show blocks
save blocks @OUT@/airlines.bsp
crosstab 1&2 abs
crosstab 2&3 dev
show pair
bubbles 2 factor=1.5
