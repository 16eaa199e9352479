#include "playback/clock.h"

std::atomic<int> sec;
std::atomic<int> row;
int current_speed;
unsigned char cur_order, cur_pattern, cur_row;
unsigned char cur_data[4][6];
float poscent;
char tmp[64];
char tmp2[128];

void timingproc()
{
    sec++;
    row++;
}
