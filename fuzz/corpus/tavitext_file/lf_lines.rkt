
[Options]
Input Size=40
Output Size=8

[Input Text]
0001=Gate
0040=Yard
0041=beyond

[Alarm Text]
0002=Door open
abc=x
0000=zero
