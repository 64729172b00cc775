// The configuration record and the image: the common part and each mode's layout, in both
// directions.
#pragma once

#include <cstdint>

#include "src/dorvex/dorvex.h"
#include "src/dorvex/image_fields.h"

namespace dorvex {

// What a record write needs beyond the record: the modem country setting (1: "*NC43",
// 0: "*NC22").
struct WriteContext {
    int countrySetting = 1;
};

// Clears the record and fills the common part, then the fields of mode (1 to 5).
void readRecord(ImageView image, int mode, AccessPointConfig& record);

// Writes the record into image; the record's texts are cut as they are written. False
// when a value lies outside what the image can hold (hang-up time, connect mode, a DHCP
// pool that does not fit); image and record may then be partly written, so callers
// write into copies.
bool writeRecord(ImageSpan image, int mode, const WriteContext& context, AccessPointConfig& record);

// The common part alone.
void readCommon(ImageView image, AccessPointConfig& record);
void writeCommon(AccessPointConfig& record, ImageSpan image);

// The conversions of single fields.
void channelListText(uint16_t mask, char* text64);
void keyTextFromImage(ImageView image, char* text32);
void keyTextToImage(char* text32, ImageSpan image);
bool writePool(ImageSpan image, uint16_t poolSize);
uint16_t readPool(ImageView image);
void dialBlockToImage(PhoneConfig& phone, int countrySetting, ImageSpan image);
void dialBlockFromImage(ImageView image, PhoneConfig& phone);
void pppAccountToImage(char* account40, char* password32, char* service32, ImageSpan image);
void pppAccountFromImage(ImageView image, char* account40, char* password32, char* service32);

}  // namespace dorvex
