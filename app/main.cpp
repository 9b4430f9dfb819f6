#include <cstdio>

int main() {
  std::fputs("tempul: the program is being built; nothing runs yet.\n", stderr);
  return 1;
}
