
[Options]
Input Size=100000000
