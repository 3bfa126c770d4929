
[Options]
Input Size=40
Output Size=8
Date=%D.%M.%Y
Time=%h:%m:%s
Video Loss=Video loss on input %I
Sync Test=Sync Test

[Input Text]
0001=Gate
0040=Yard
0041=beyond

[Alarm Text]
0002=Door open
abc=x
0000=zero

[Output Text]
0008=Monitor 8

[Macro Text]
0100=Night % \

[Input Group]
0003=2

[Output Group]
0001=2

[Positions]
Input I1OA Active=true
Input I1OA LineNo=2
Input I1OA VerticalAlign=bottom
Input I1OA HorizontalAlign=center
Input I2OA Active=true
Input I2OA LineNo=2
Input I2OA VerticalAlign=bottom
Input I2OA HorizontalAlign=center
Input I1OB Active=true
Input I1OB LineNo=2
Input I1OB VerticalAlign=bottom
Input I1OB HorizontalAlign=center
Input I2OB Active=true
Input I2OB LineNo=2
Input I2OB VerticalAlign=bottom
Input I2OB HorizontalAlign=center
Alarm I1OA Active=true
Alarm I1OA LineNo=2
Alarm I1OA VerticalAlign=bottom
Alarm I1OA HorizontalAlign=center
Alarm I2OA Active=true
Alarm I2OA LineNo=2
Alarm I2OA VerticalAlign=bottom
Alarm I2OA HorizontalAlign=center
Alarm I1OB Active=true
Alarm I1OB LineNo=2
Alarm I1OB VerticalAlign=bottom
Alarm I1OB HorizontalAlign=center
Alarm I2OB Active=true
Alarm I2OB LineNo=2
Alarm I2OB VerticalAlign=bottom
Alarm I2OB HorizontalAlign=center
Output I1OA Active=true
Output I1OA LineNo=2
Output I1OA VerticalAlign=bottom
Output I1OA HorizontalAlign=center
Output I2OA Active=true
Output I2OA LineNo=2
Output I2OA VerticalAlign=bottom
Output I2OA HorizontalAlign=center
Output I1OB Active=true
Output I1OB LineNo=2
Output I1OB VerticalAlign=bottom
Output I1OB HorizontalAlign=center
Output I2OB Active=true
Output I2OB LineNo=2
Output I2OB VerticalAlign=bottom
Output I2OB HorizontalAlign=center
Macro I1OA Active=true
Macro I1OA LineNo=2
Macro I1OA VerticalAlign=bottom
Macro I1OA HorizontalAlign=center
Macro I2OA Active=true
Macro I2OA LineNo=2
Macro I2OA VerticalAlign=bottom
Macro I2OA HorizontalAlign=center
Macro I1OB Active=true
Macro I1OB LineNo=2
Macro I1OB VerticalAlign=bottom
Macro I1OB HorizontalAlign=center
Macro I2OB Active=true
Macro I2OB LineNo=2
Macro I2OB VerticalAlign=bottom
Macro I2OB HorizontalAlign=center
Date I1OA Active=true
Date I1OA LineNo=2
Date I1OA VerticalAlign=bottom
Date I1OA HorizontalAlign=center
Date I2OA Active=true
Date I2OA LineNo=2
Date I2OA VerticalAlign=bottom
Date I2OA HorizontalAlign=center
Date I1OB Active=true
Date I1OB LineNo=2
Date I1OB VerticalAlign=bottom
Date I1OB HorizontalAlign=center
Date I2OB Active=true
Date I2OB LineNo=2
Date I2OB VerticalAlign=bottom
Date I2OB HorizontalAlign=center
Time I1OA Active=true
Time I1OA LineNo=2
Time I1OA VerticalAlign=bottom
Time I1OA HorizontalAlign=center
Time I2OA Active=true
Time I2OA LineNo=2
Time I2OA VerticalAlign=bottom
Time I2OA HorizontalAlign=center
Time I1OB Active=true
Time I1OB LineNo=2
Time I1OB VerticalAlign=bottom
Time I1OB HorizontalAlign=center
Time I2OB Active=true
Time I2OB LineNo=2
Time I2OB VerticalAlign=bottom
Time I2OB HorizontalAlign=center
Free I1OA Active=true
Free I1OA LineNo=2
Free I1OA VerticalAlign=bottom
Free I1OA HorizontalAlign=center
Free I2OA Active=true
Free I2OA LineNo=2
Free I2OA VerticalAlign=bottom
Free I2OA HorizontalAlign=center
Free I1OB Active=true
Free I1OB LineNo=2
Free I1OB VerticalAlign=bottom
Free I1OB HorizontalAlign=center
Free I2OB Active=true
Free I2OB LineNo=2
Free I2OB VerticalAlign=bottom
Free I2OB HorizontalAlign=center
