' The control as a VBScript host sees it: created by its ProgID through the
' registry, called late-bound through IDispatch. Each line printed is
' compared with Automation.expected. Argument 0 is a scratch folder.
Option Explicit
Dim c, folder, ok, a, fso
folder = WScript.Arguments(0)
Set c = CreateObject("Orvanta.Tavlen")
WScript.Echo "IsEmpty " & c.IsEmpty
WScript.Echo "JpegQuality " & c.JpegQuality
WScript.Echo "PenWidth " & c.PenWidth
WScript.Echo "FontSize " & c.FontSize
WScript.Echo "Zoom " & c.Zoom
WScript.Echo "PaintStatus " & c.PaintStatus
c.BitmapBackColor = &H336699
c.NewImage 64, 48
WScript.Echo "size " & c.ImageWidth & " x " & c.ImageHeight
WScript.Echo "BitmapBackColor " & Hex(c.BitmapBackColor)
c.Invert
c.GaussianBlur 2, 1
WScript.Echo "UndoEnable " & c.UndoEnable
c.Undo
c.Undo
WScript.Echo "RedoEnable " & c.RedoEnable
c.Redo
c.JpegQuality = 80
WScript.Echo "JpegQuality " & c.JpegQuality
Dim names, types, t
names = Array("a.bmp", "a.jpg", "a.gif", "a.tif", "a.png")
For t = 0 To 4
    ok = c.SaveImage(folder & "\" & names(t), t)
    WScript.Echo "SaveImage " & names(t) & " " & ok
Next
c.NewImage 8, 8
ok = c.LoadImage(folder & "\a.png")
WScript.Echo "LoadImage a.png " & ok & " " & c.ImageWidth & " x " & c.ImageHeight
ok = c.LoadImage(folder & "\missing.png")
WScript.Echo "LoadImage missing.png " & ok & " " & c.ImageWidth & " x " & c.ImageHeight
a = c.GetImageArray()
WScript.Echo "GetImageArray " & TypeName(a) & " " & (UBound(a) + 1)
c.Empty
WScript.Echo "IsEmpty " & c.IsEmpty
a = c.GetImageArray()
WScript.Echo "GetImageArray empty " & IsNull(a)
Set fso = CreateObject("Scripting.FileSystemObject")
WScript.Echo "a.png bytes > 0 " & (fso.GetFile(folder & "\a.png").Size > 0)
Set c = Nothing
WScript.Echo "done"
