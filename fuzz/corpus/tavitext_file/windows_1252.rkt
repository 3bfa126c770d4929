
[Options]
Input Size=32

[input text]
0001=Ära µ
