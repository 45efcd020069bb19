/* Starts a program with an exact command line: raw_run PROGRAM FILE runs
   PROGRAM with the bytes of FILE (up to a zero byte) as its whole command
   line through CreateProcessA, so the line goes through the ANSI code page;
   raw_run -w PROGRAM FILE takes FILE as UTF-16LE and starts PROGRAM with
   CreateProcessW, so the line arrives unit for unit. It waits for the
   program and exits with its exit code. It writes nothing itself unless it
   cannot do that; the program writes to the same standard handles. Built
   with -municode: PROGRAM may have any name. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>
#include <windows.h>

static char* ReadLine(const wchar_t* path, long* size) {
  FILE* file = _wfopen(path, L"rb");
  char* data;
  if (file == NULL || fseek(file, 0, SEEK_END) != 0 || (*size = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0) {
    return NULL;
  }
  data = (char*)calloc((size_t)*size + 2, 1); /* room for a wide terminator */
  if (data == NULL || fread(data, 1, (size_t)*size, file) != (size_t)*size) return NULL;
  fclose(file);
  return data;
}

int wmain(int argc, wchar_t** argv) {
  int wide = argc == 4 && wcscmp(argv[1], L"-w") == 0;
  const wchar_t* program;
  char* line;
  long size = 0;
  BOOL started;
  STARTUPINFOW startupW;
  STARTUPINFOA startupA;
  PROCESS_INFORMATION process;
  DWORD code = 0;

  if (argc != 3 && !wide) {
    fprintf(stderr, "usage: raw_run [-w] PROGRAM FILE\n");
    return 125;
  }
  program = argv[wide ? 2 : 1];
  line = ReadLine(argv[wide ? 3 : 2], &size);
  if (line == NULL) {
    fprintf(stderr, "raw_run: cannot read the command line file\n");
    return 125;
  }

  if (wide) {
    ZeroMemory(&startupW, sizeof startupW);
    startupW.cb = sizeof startupW;
    startupW.dwFlags = STARTF_USESTDHANDLES;
    startupW.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startupW.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startupW.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    started = CreateProcessW(program, (wchar_t*)line, NULL, NULL, TRUE, 0, NULL, NULL, &startupW, &process);
  } else {
    char programA[MAX_PATH * 2];
    if (WideCharToMultiByte(CP_ACP, 0, program, -1, programA, sizeof programA, NULL, NULL) == 0) return 125;
    ZeroMemory(&startupA, sizeof startupA);
    startupA.cb = sizeof startupA;
    startupA.dwFlags = STARTF_USESTDHANDLES;
    startupA.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startupA.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startupA.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    started = CreateProcessA(programA, line, NULL, NULL, TRUE, 0, NULL, NULL, &startupA, &process);
  }
  if (!started) {
    fprintf(stderr, "raw_run: cannot start the program (error %lu)\n", (unsigned long)GetLastError());
    return 126;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  free(line);
  return (int)code;
}
