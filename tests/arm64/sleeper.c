/* Stays resident in the emulated machine's Wine session, so that the session
   is not torn down and started again between the cases' runs. */
#include <windows.h>

int main(void) {
  Sleep(INFINITE);
  return 0;
}
