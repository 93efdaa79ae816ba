#ifndef LIBHEXOS_OS_CONT_BUTTONS_H
#define LIBHEXOS_OS_CONT_BUTTONS_H

/* The console buttons in the button word of OSContPad, under the SDK's names. Bits 0x0080 and 0x0040 are no
 * buttons. */

#define A_BUTTON 0x8000
#define B_BUTTON 0x4000
#define Z_TRIG 0x2000
#define START_BUTTON 0x1000
#define U_JPAD 0x0800
#define D_JPAD 0x0400
#define L_JPAD 0x0200
#define R_JPAD 0x0100
#define L_TRIG 0x0020
#define R_TRIG 0x0010
#define U_CBUTTONS 0x0008
#define D_CBUTTONS 0x0004
#define L_CBUTTONS 0x0002
#define R_CBUTTONS 0x0001

#endif
