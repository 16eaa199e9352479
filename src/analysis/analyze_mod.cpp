#include "analysis/analysis.h"

uint32_t notecount[129][5];
uint32_t pitchcount[4];
uint32_t arpcount[4];
uint32_t smpcount[4][32];
uint32_t diffcount[13][4];

unsigned char chan_bass, chan_perc, chan_arp, chan_melody, chan_max, chan_min;

int big(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { (void)a; (void)b; (void)c; (void)d; return 0; }
int lil(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { (void)a; (void)b; (void)c; (void)d; return 0; }

void analyze_mod(MODULE *mod) { (void)mod; }
