01000:CAT0000001
01001:C
00200:Il nome della rosa
00212:1980
10000:*
02002:INV000002
02003:NAR 1
02009:C
01002:sssss200:1. - , 1980.llMateriale posseduto:llINVlssss1) Inv. INV000002, Coll. NAR 1

01000:CAT0000002
01001:C
00200:Cuore
00212:1886
01002:sssss200:1. - , 1886.

