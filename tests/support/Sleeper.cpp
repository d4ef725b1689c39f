// A stand-in for the CDMS update program on Windows: sleeps for the seconds
// written in the file beside it (<its name without .exe>.seconds), then
// ends with status 3. (Linux tests use a shell script instead.)
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <windows.h>

int main()
{
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    if (path.size() > 4) path.resize(path.size() - 4);
    std::ifstream in(std::filesystem::path(path + L".seconds"));
    int seconds = 1;
    in >> seconds;
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    return 3;
}
