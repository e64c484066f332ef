#include <cstdio>

int main() {
  std::puts("Vendrix: the start screen is not built yet.");
  return 0;
}
