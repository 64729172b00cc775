/* Pellin: the access point scan and test library.
 * Plain C functions over fixed-layout records; every buffer is the caller's.
 *
 * Pellin and Kavrel import from each other. On Linux the cycle is cut in one direction:
 * libpellin.so links against libkavrel.so and calls its exports (LocalIPAddress, ...)
 * directly, while libkavrel.so does not link against libpellin.so and looks up the one
 * Pellin export it uses, ScanTessalStationRunning, at run time among the objects loaded
 * in the process. When Pellin is not loaded, no station scan can be running, and Kavrel
 * takes it so.
 *
 * Background operations (ping, search and, later, the link test) share one running state
 * per process: start one, poll its status call until it returns something other than 1,
 * then start the next. A start while one runs leaves the running one alone and fails. */
#ifndef PELLIN_H
#define PELLIN_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define PELLIN_EXTERN extern "C"
#else
#define PELLIN_EXTERN
#endif
#define PELLIN_API PELLIN_EXTERN __attribute__((visibility("default")))

/* ---- Operation status ---- */
#define PELLIN_STATUS_RUNNING 1
#define PELLIN_STATUS_DONE 0
#define PELLIN_STATUS_FAILED (-1)
#define PELLIN_STATUS_FOUND_SETTABLE 2 /* ping status calls only */

/* ---- Discovery, ping and search ----
 * Error out-values are Windows Sockets numbers: 10060 when nothing matched or an
 * operation timed out, 10040 when a datagram longer than 116 bytes arrived, 10036 for a
 * start while an operation runs. Address buffers hold at least 16 bytes, the version
 * buffer at least 32. */

/* Starts the ping: three broadcast passes that keep every access point that answers (up
 * to 64). 1 when started (*error 0); -1 with *error when it could not start. */
PELLIN_API int32_t PingAccessPointThread(int32_t* error);
/* The key (a station ID) is lower-cased in the caller's buffer. 1 running; -1 failed;
 * 0 or, when the entry carries AddressSettable, 2 with its announced address. */
PELLIN_API int32_t PingAccessPointStatus(char* key, char* addressOut, int32_t* error);
PELLIN_API int32_t PingAccessPointStatusWithVersion(char* key, char* addressOut, char* versionOut,
                                                    int32_t* error);
/* Starts the search for the first access point whose name contains the key. The worker
 * lower-cases and reads the caller's key until it ends: keep the buffer unchanged until
 * SearchAccessPointStatus returns something other than 1. */
PELLIN_API int32_t SearchAccessPointThread(char* key, int32_t* error);
PELLIN_API int32_t SearchAccessPointStatus(char* addressOut, int32_t* error);
/* After a status call found an access point that answered from another address than the
 * one it announces: 0 and that source address; else -1. */
PELLIN_API int32_t GetWanIpAddress(char* addressOut);

/* ---- Address change and PPP status (blocking) ---- */

/* Gives the access point of the last ping or search whose name contains the key (lower-
 * cased in place) the new dotted address. 0 when it acknowledged; -1 with *error 0 (no
 * such access point, or no acknowledgement after four requests) or a Winsock error. */
PELLIN_API int32_t ChangeAccessPointIP(char* key, char* newAddress, char* community, int32_t* error);
/* (link kind << 16) | PPP state from the access point's answer; -1 on failure. */
PELLIN_API int32_t GetPPPStat(char* apAddress);

/* ---- Link test and station scan ---- */

/* Starts the link test: 30 samples of the card's link quality class, 150 ms apart. 1 when
 * started (*error 0); -1 with *error when it could not start. */
PELLIN_API int32_t LinkTestAccessPointThread(int32_t* error);
/* 1 running (*error 1); -1 failed (*error); 0 and *score the average: 15, 25 or 35 points
 * for classes 1, 2 and 3, 0 for no link, summed and divided by 30. *score is 0 otherwise. */
PELLIN_API int32_t LinkTestAccessPointStatus(int32_t* score, int32_t* error);

/* The station scan has a state of its own (1 running, 0 done, -1 failed) and borrows
 * Kavrel's shared SNMP session. The start waits while Kavrel's modem work holds that
 * session and reads apAddress before it returns; it leaves a running scan alone and
 * returns 1. */
#define PELLIN_STATION_SLOTS 64
#define PELLIN_STATION_NAME_ROOM 32 /* at most 31 characters and a NUL */
PELLIN_API int32_t ScanTessalStationThread(char* apAddress);
/* names: 64 slots of 32 bytes, copied whole when the scan is done (slots past *count keep
 * what an earlier scan left there) and untouched otherwise. The result is the state. */
PELLIN_API int32_t ScanTessalStationStatus(char* names, int32_t* count, int32_t* error);
PELLIN_API int32_t ScanTessalStationRunning(void);

#endif
