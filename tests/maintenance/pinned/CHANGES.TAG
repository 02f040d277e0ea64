01000:CAT0000002
01001:C
00200:Cuore
00212:1886
01005:VOL0000001
01005:VOL0000002
01002:sssssCuore. - , 1886.llContiene:l1006:1,1005:1l1006:2,1005:2

01000:VOL0000001
01001:C
00200:Volume primo
01003:CAT0000002
01002:sssssVolume primo.llFa parte di:l1004:1,1003:1

01000:VOL0000002
01001:C
00200:Volume secondo
01003:CAT0000002
01002:sssssVolume secondo.llFa parte di:l1004:1,1003:1

01000:CAT0000004
01001:C
00200:I promessi sposi
00212:1840
10000:*
02002:INV000004
02003:NAR 4
02009:D
01007:CAT0000005
01007:CAT0000006
01002:sssssI promessi sposi. - , 1840.llMateriale posseduto:llINVlssss1) Inv. INV000004, Coll. NAR 4llVedi anche:l1008:1,1007:1l1008:2,1007:2

01000:CAT0000007
01001:D

