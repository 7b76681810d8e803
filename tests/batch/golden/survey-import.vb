# the survey sample imported with its IDs, segmented and written back
import @DATA@/survey-sample.csv id=resp_id vars=price,quality,service,design missing=99
parameterize lower=2 upper=3 trials=6 epochs=8
train
save segments @OUT@/segments.csv
save prototypes @OUT@/survey.wgt
readprototypes @OUT@/survey.wgt
recall
save segments @OUT@/recalled.csv
show chart
stability global lower=2 upper=3 pairs=4 values=@OUT@/global.txt
