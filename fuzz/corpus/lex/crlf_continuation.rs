fnfnl {>5}f = 0;n= ."a\n\
 
* out (a\"n\
 ;
u{1F", c 