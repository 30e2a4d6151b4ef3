// zelvo-window-probe: looks at and works the windows of another program from inside the same
// Windows (or Wine) session, for the end-to-end test of the window program. It finds windows by
// their title (which also matches "<document> - <title>"), reads their controls' texts as a screen
// reader would, and types keys as the user would (SendInput, to the window brought to the front).
// Exit status 0 when the thing asked for was found or done, 1 when it was not within the time
// given, 2 for a wrong command line.
//
//   zelvo-window-probe wait <title> <seconds>          a visible top-level window with that title
//   zelvo-window-probe gone <title> <seconds>          no visible top-level window with that title
//   zelvo-window-probe texts <title>                   the texts of the window's controls
//   zelvo-window-probe wait-text <title> <text> <seconds>   a control of the window shows the text
//   zelvo-window-probe keys <title> <key>...           types the keys into the window
//   zelvo-window-probe click <title> <text>...          clicks the controls showing these texts,
//                                                      one after the other
//
// A title ending in "*" matches every title that begins with the rest.
//
// A key is a character, a name (enter, escape, tab, f1, down, up, left, right, space) or a
// combination with "alt+", "ctrl+" or "shift+" ("alt+s").
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwctype>
#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring Widen(const char* text) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  std::wstring wide(n > 0 ? n - 1 : 0, L'\0');
  if (n > 1) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, nullptr, 0, nullptr, nullptr);
  std::string text(n > 0 ? n - 1 : 0, '\0');
  if (n > 1) WideCharToMultiByte(CP_UTF8, 0, wide.c_str(), -1, text.data(), n, nullptr, nullptr);
  return text;
}

// WM_GETTEXT works across processes for every kind of control, edit boxes included. A program
// that does not answer within two seconds shows no text, so the probe itself never hangs.
std::wstring TextOf(HWND window) {
  constexpr UINT kFlags = SMTO_ABORTIFHUNG | SMTO_BLOCK;
  constexpr UINT kTimeoutMs = 2000;
  DWORD_PTR length = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, kFlags, kTimeoutMs, &length)) return {};
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  DWORD_PTR got = 0;
  if (!SendMessageTimeoutW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                           kFlags, kTimeoutMs, &got)) {
    return {};
  }
  text.resize(static_cast<size_t>(got));
  return text;
}

struct Search {
  std::wstring title;
  HWND found = nullptr;
};

// "zelvoGDB" is also "Untitled - zelvoGDB": a document window's title.
bool TitleMatches(const std::wstring& name, const std::wstring& title) {
  if (!title.empty() && title.back() == L'*') {
    return name.compare(0, title.size() - 1, title, 0, title.size() - 1) == 0;
  }
  const std::wstring suffix = L" - " + title;
  return name == title || (name.size() > suffix.size() &&
                           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0);
}

BOOL CALLBACK MatchTopLevel(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<Search*>(context);
  if (IsWindowVisible(window) && TitleMatches(TextOf(window), search->title)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindTopLevel(const std::wstring& title) {
  Search search{title};
  EnumWindows(MatchTopLevel, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

BOOL CALLBACK CollectChild(HWND window, LPARAM context) {
  reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
  return TRUE;
}

std::vector<HWND> Controls(HWND window) {
  std::vector<HWND> controls;
  EnumChildWindows(window, CollectChild, reinterpret_cast<LPARAM>(&controls));
  return controls;
}

// Polls until the test holds or the seconds have passed.
template <typename Test>
bool WaitFor(double seconds, Test test) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (true) {
    if (test()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

bool ShowsText(HWND window, const std::wstring& text) {
  for (HWND control : Controls(window)) {
    if (IsWindowVisible(control) && TextOf(control) == text) return true;
  }
  return false;
}

void PrintTexts(HWND window) {
  for (HWND control : Controls(window)) {
    if (!IsWindowVisible(control)) continue;
    wchar_t class_name[128] = L"";
    GetClassNameW(control, class_name, 128);
    std::printf("%s\t%s\n", Narrow(class_name).c_str(), Narrow(TextOf(control)).c_str());
  }
}

struct NamedKey {
  const char* name;
  WORD key;
};
constexpr NamedKey kNamedKeys[] = {
    {"enter", VK_RETURN}, {"escape", VK_ESCAPE}, {"tab", VK_TAB},   {"space", VK_SPACE},
    {"down", VK_DOWN},    {"up", VK_UP},         {"left", VK_LEFT}, {"right", VK_RIGHT},
    {"f1", VK_F1},        {"f4", VK_F4},
};

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return input;
}

// "alt+s" as key presses: the modifiers down, the key down and up, the modifiers up.
bool TypeKey(std::string spec) {
  std::vector<WORD> modifiers;
  for (const auto& [prefix, key] : {std::pair<std::string, WORD>{"alt+", VK_MENU},
                                    {"ctrl+", VK_CONTROL},
                                    {"shift+", VK_SHIFT}}) {
    if (spec.rfind(prefix, 0) == 0) {
      modifiers.push_back(key);
      spec.erase(0, prefix.size());
    }
  }
  WORD key = 0;
  for (const NamedKey& named : kNamedKeys) {
    if (spec == named.name) key = named.key;
  }
  if (key == 0 && spec.size() == 1) {
    const SHORT scan = VkKeyScanW(static_cast<wchar_t>(spec[0]));
    if (scan == -1) return false;
    key = static_cast<WORD>(scan & 0xff);
  }
  if (key == 0) return false;
  std::vector<INPUT> inputs;
  for (WORD modifier : modifiers) inputs.push_back(KeyInput(modifier, false));
  inputs.push_back(KeyInput(key, false));
  inputs.push_back(KeyInput(key, true));
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) {
    inputs.push_back(KeyInput(*it, true));
  }
  return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) == inputs.size();
}

// Where the visible control showing `text` is, in screen coordinates (an empty rectangle when
// there is none). Looked up before any click, so that a program busy after the first click
// need not answer.
RECT ControlRect(HWND window, const std::wstring& text) {
  RECT rect{};
  for (HWND control : Controls(window)) {
    if (IsWindowVisible(control) && TextOf(control) == text) {
      GetWindowRect(control, &rect);
      break;
    }
  }
  return rect;
}

// A left click at the point, as the mouse gives it: moved there, pressed, released.
bool ClickAt(POINT point) {
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  if (width <= 0 || height <= 0) return false;
  INPUT inputs[3] = {};
  for (INPUT& input : inputs) {
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>((point.x * 65536LL + width / 2) / width);
    input.mi.dy = static_cast<LONG>((point.y * 65536LL + height / 2) / height);
    input.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  }
  inputs[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
  inputs[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
  return SendInput(3, inputs, sizeof(INPUT)) == 3;
}

int Usage() {
  std::fprintf(stderr,
               "usage: zelvo-window-probe wait|gone <title> <seconds>\n"
               "       zelvo-window-probe texts <title>\n"
               "       zelvo-window-probe wait-text <title> <text> <seconds>\n"
               "       zelvo-window-probe keys <title> <key>...\n"
               "       zelvo-window-probe click <title> <text>...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Usage();
  const std::string command = argv[1];
  const std::wstring title = Widen(argv[2]);
  if (command == "wait" && argc == 4) {
    return WaitFor(std::atof(argv[3]), [&] { return FindTopLevel(title) != nullptr; }) ? 0 : 1;
  }
  if (command == "gone" && argc == 4) {
    return WaitFor(std::atof(argv[3]), [&] { return FindTopLevel(title) == nullptr; }) ? 0 : 1;
  }
  if (command == "wait-text" && argc == 5) {
    const std::wstring text = Widen(argv[3]);
    return WaitFor(std::atof(argv[4]),
                   [&] {
                     HWND window = FindTopLevel(title);
                     return window != nullptr && ShowsText(window, text);
                   })
               ? 0
               : 1;
  }
  HWND window = FindTopLevel(title);
  if (window == nullptr) {
    std::fprintf(stderr, "no window titled \"%s\"\n", argv[2]);
    return 1;
  }
  if (command == "texts" && argc == 3) {
    PrintTexts(window);
    return 0;
  }
  if (command == "keys" && argc >= 4) {
    SetForegroundWindow(window);
    for (int i = 3; i < argc; ++i) {
      // Each key after the last one has been handled: a menu opens before its item is chosen.
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (!TypeKey(argv[i])) {
        std::fprintf(stderr, "cannot type \"%s\"\n", argv[i]);
        return 1;
      }
    }
    return 0;
  }
  if (command == "click" && argc >= 4) {
    std::vector<POINT> points;
    for (int i = 3; i < argc; ++i) {
      const RECT rect = ControlRect(window, Widen(argv[i]));
      if (rect.right <= rect.left || rect.bottom <= rect.top) {
        std::fprintf(stderr, "no control showing \"%s\"\n", argv[i]);
        return 1;
      }
      points.push_back({(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2});
    }
    SetForegroundWindow(window);
    for (const POINT& point : points) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      if (!ClickAt(point)) {
        std::fprintf(stderr, "cannot click at %ld, %ld\n", point.x, point.y);
        return 1;
      }
    }
    return 0;
  }
  return Usage();
}
