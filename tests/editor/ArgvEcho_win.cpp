// A helper of the process tests: writes the arguments it was started with, as Windows splits its
// command line, to the file named by its first argument (UTF-8, each followed by a NUL).

#include <string>

#include <windows.h>

#include <shellapi.h>

int main()
{
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc < 2) return 1;
  std::string out;
  for (int i = 0; i < argc; ++i)
  {
    char buffer[4096];
    const int n = WideCharToMultiByte(CP_UTF8, 0, argv[i], -1, buffer, sizeof(buffer), nullptr, nullptr);
    if (n <= 0) return 1;
    out.append(buffer, static_cast<size_t>(n)); // with its NUL
  }
  // Written beside the target and renamed, so the test never reads half a file.
  const std::wstring target = argv[1], partial = target + L".part";
  HANDLE file =
      CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, out.data(), static_cast<DWORD>(out.size()), &written, nullptr) && written == out.size();
  CloseHandle(file);
  return ok && MoveFileExW(partial.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
