// Script exceptions: a failed type check, bound or lookup inside the script engine. They are logged
// as "RAISE_EXCEPTION <text>" and end in the fatal-error hook; when the hook returns (only while a
// scene load has installed its error-scene handler) the caller carries on with a safe default.
#pragma once

// Logs "RAISE_EXCEPTION <text>" tagged with the source file and line, then calls the fatal-error hook.
void RaiseScriptException(const char* file, int line, const char* text);
