# Sourced by the shell tests: write_avi PATH FOURCC writes a 236-byte AVI file, 640x480 at 25
# frames a second, whose one video stream has the codec FOURCC, built byte by byte:
#   RIFF(AVI  LIST(hdrl avih(56) LIST(strl strh(56) strf(40))) JUNK(16))

# le32 N: N as four little-endian bytes, written as printf escapes.
le32() {
  printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $(($1 >> 8 & 255)) $(($1 >> 16 & 255)) \
    $(($1 >> 24 & 255))
}

# zeros N: N zero bytes, written as printf escapes.
zeros() {
  local i
  for ((i = 0; i < $1; i++)); do printf '\\x00'; done
}

write_avi() {
  local path=$1 code=$2
  local avih strh strf
  avih="$(zeros 32)$(le32 640)$(le32 480)$(zeros 16)"
  # type, handler, 12 bytes, scale 1 at 20, rate 25 at 24, the rest of the 56 bytes
  strh="vids${code}$(zeros 12)$(le32 1)$(le32 25)$(zeros 28)"
  # BITMAPINFOHEADER: the compression code at 16
  strf="$(zeros 16)${code}$(zeros 20)"
  printf "RIFF$(le32 228)AVI LIST$(le32 192)hdrlavih$(le32 56)${avih}LIST$(le32 116)strl"\
"strh$(le32 56)${strh}strf$(le32 40)${strf}JUNK$(le32 16)$(zeros 16)" >"$path"
}
