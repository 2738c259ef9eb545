Dim n : n = 0
Do While n < 3 ' count
  n = n + 1
Loop
While n > 0 : n = n - 1 : Wend
s = "Do: ""While"""
If n = 0 Then _
  n = 1
