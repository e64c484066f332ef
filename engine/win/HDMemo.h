// The window side of memo editing, the ED command's text files and the field-list editor:
// the text editor behind the hooks that engine/HDMemo and engine/HDStruct declare.
#pragma once

// Sets MemoEditorHook, TextFileEditorHook and FieldListEditorHook; the program calls it once
// at start, after the application object exists.
void InstallTextEditorHooks();
// Back to the headless answers (tests).
void RemoveTextEditorHooks();
