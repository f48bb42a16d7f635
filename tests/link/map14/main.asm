; The main object of the 14-bit map test: a reset vector, code calling the other
; object, variables in several kinds of data section.
        PROCESSOR K14401

        EXTERN  copy_idata, add16
        GLOBAL  total, begin

STATUS  = 0x03

vectors CODE    0x0000
        PAGESEL begin
        GOTO    begin

        UDATA
total   RES     2

        IDATA
message DB      "Hi", 0

        UDATA_SHR
flags   RES     1

        UDATA_OVR
scratch RES     4

        CODE
begin
        PAGESEL copy_idata
        CALL    copy_idata
        PAGESEL add16
        CALL    add16
again   GOTO    again

        END
